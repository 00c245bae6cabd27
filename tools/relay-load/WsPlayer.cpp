// A player that speaks the relay's protocol itself over WebSocket, keeping the little room state the
// load run needs (its actor, the master, the count of players).
#include "WsPlayer.h"

#include "WsConnection.h"

#include <boost/asio/steady_timer.hpp>

namespace relayload {
namespace {

// Plays the relay's protocol over WebSocket for the load run: decoded server messages become calls
// to the LoadPlayer base, and the base's Send overrides become encoded messages on the connection.
// A WsShare owns one io_context and its players, and Serve runs both the connections and the ticks
// on the calling thread, so a player's state needs no lock. Players are added before Serve or on
// its thread. A connection lost before the welcome is replaced; one lost after the Connect phase
// is reported to the base.
std::shared_ptr<const std::vector<uint8_t>> Encoded(const net::ClientMessage& message) {
    return std::make_shared<const std::vector<uint8_t>>(net::Encode(message));
}

class WsPlayer : public LoadPlayer {
  public:
    WsPlayer(boost::asio::io_context& io, int index, int32_t rating, uint16_t port, Shared& shared,
             uint64_t seed)
        : LoadPlayer(index, rating, shared, seed), io_(io), port_(port), retry_(io) {}

    // Opens a connection of its own; a failed one is kept, as its operations may still be finishing.
    void Start() {
        // The old connection's handlers point to it, and this may follow from a failure it has
        // just reported, so it is set aside and not destroyed.
        if (connection_) {
            failed_.push_back(std::move(connection_));
        }
        connection_ = std::make_unique<WsConnection>(
            io_, port_,
            WsConnection::Handlers{[this] { OnOpen(); },
                                   [this](std::span<const uint8_t> bytes) { OnMessage(bytes); },
                                   [this] { OnConnectionClosed(); }});
        connection_->Open();
    }

  private:
    // Hello is the first message on each new connection; the relay's Welcome to it leads to
    // OnReady.
    void OnOpen() {
        connection_->Send(Encoded(
            net::Hello{net::PROTOCOL_VERSION, "2", fmt::format("load{}", Index()), {{"rating", Rating()}}}));
    }
    void OnConnectionClosed() {
        if (CurrentPhase() != Phase::Connect) {
            OnClosed("the WebSocket ended");
            return;
        }
        if (!welcomed_) {
            // The server may still be starting: try again shortly, on a connection of its own.
            retry_.expires_after(std::chrono::milliseconds(100));
            retry_.async_wait([this](boost::beast::error_code error) {
                // A cancelled wait completes with an error and must not open another connection.
                if (!error) {
                    Start();
                }
            });
        }
    }
    void OnMessage(std::span<const uint8_t> bytes) {
        auto decoded = net::DecodeServerMessage(bytes);
        auto* message = std::get_if<net::ServerMessage>(&decoded);
        if (message == nullptr) {
            return;  // the relay's empty keep-alive, or something this run does not expect
        }
        if (auto* welcome = std::get_if<net::Welcome>(message)) {
            // Stored before OnReady, so that the base finds the player complete if it acts at
            // once.
            actor_ = welcome->actor;
            welcomed_ = true;
            OnReady();
        } else if (auto* failed = std::get_if<net::Failed>(message)) {
            // Failures of any other operation, JoinOrCreate included, are treated as a failed
            // create.
            if (failed->operation == net::MessageType::JoinRandom) {
                OnJoinFailed();
            } else {
                OnCreateFailed(static_cast<int>(failed->code), failed->message);
            }
        } else if (auto* joined = std::get_if<net::RoomJoined>(message)) {
            inRoom_ = true;
            master_ = joined->master;
            // The list does not count this player, hence the 1. In a room for two the creator gets
            // an empty list, 1 of 2 and not full; the one who joins gets one entry, 2 of 2 and
            // full.
            players_ = joined->players.size() + 1;
            OnRoomJoined(players_ == joined->maxPlayers);
        } else if (std::holds_alternative<net::PlayerEntered>(*message)) {
            ++players_;
            // Just the master reacts, so an arrival is acted on by one player of the room.
            if (IsMaster()) {
                OnOpponentEntered();
            }
        } else if (auto* left = std::get_if<net::PlayerLeft>(message)) {
            --players_;
            // Taken over before OnOpponentLeft, so that IsMaster already answers for the new
            // master there.
            master_ = left->master;
            OnOpponentLeft();
        } else if (auto* event = std::get_if<net::Event>(message)) {
            OnEvent(event->code, event->content);
        }
    }

    void SendJoin(const std::optional<std::string>& filter) override {
        connection_->Send(Encoded(net::JoinRandom{LOBBY, filter}));
    }
    void SendJoinOrCreate(const std::vector<std::optional<std::string>>& filters,
                          const net::CreateRoom& room) override {
        connection_->Send(Encoded(net::JoinOrCreate{LOBBY, filters, room}));
    }
    void SendCreate(const net::CreateRoom& room) override { connection_->Send(Encoded(room)); }
    void SendLeave() override {
        // Cleared without waiting for the relay, so events raised from here on are refused by
        // SendEvent.
        inRoom_ = false;
        connection_->Send(Encoded(net::LeaveRoom{}));
    }
    void SendRoomClosed() override { connection_->Send(Encoded(net::SetRoomOpen{false})); }
    bool SendEvent(uint8_t code, const nlohmann::json& content) override {
        if (!inRoom_) {
            return false;
        }
        connection_->Send(Encoded(net::RaiseEvent{code, content}));
        return true;
    }
    void Flush() override {}  // each message goes out as it is queued
    bool InRoom() const override { return inRoom_; }
    // The inRoom_ test is needed: both numbers start at 0 and would compare equal before the first
    // room.
    bool IsMaster() const override { return inRoom_ && master_ == actor_; }

    boost::asio::io_context& io_;
    uint16_t port_;
    boost::asio::steady_timer retry_;
    std::unique_ptr<WsConnection> connection_;
    // Kept until the player is destroyed.
    std::vector<std::unique_ptr<WsConnection>> failed_;
    bool welcomed_ = false;
    bool inRoom_ = false;
    uint32_t actor_ = 0;
    uint32_t master_ = 0;
    size_t players_ = 0;
};

}  // namespace

// Members are destroyed in reverse order, so the players, with their sockets and timer, go before
// the io_context they use.
struct WsShare::State {
    boost::asio::io_context io{1};
    std::vector<std::unique_ptr<WsPlayer>> players;
};

WsShare::WsShare() : state_(std::make_unique<State>()) {}
// Defined here because destroying state_ needs the complete State, which the header just declares.
WsShare::~WsShare() = default;

LoadPlayer* WsShare::Add(int index, int32_t rating, uint16_t port, Shared& shared, uint64_t seed) {
    state_->players.push_back(std::make_unique<WsPlayer>(state_->io, index, rating, port, shared, seed));
    state_->players.back()->Start();
    // Stays valid as players are added: a growing vector moves the unique_ptrs, not the players.
    return state_->players.back().get();
}

void WsShare::Serve(const std::function<bool()>& stop) {
    auto& io = state_->io;
    while (!stop()) {
        // Without the restart, a context that once ran out of work would return at once from each
        // later run_for.
        io.restart();
        io.run_for(std::chrono::milliseconds(1));
        const auto now = Clock::now();
        for (auto& player : state_->players) {
            player->Tick(now);
        }
    }
}

}  // namespace relayload
