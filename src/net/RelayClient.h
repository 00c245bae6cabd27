// The game's side of the relay service: connection, matchmaking, rooms and events over the build's wire
// (ENet on the desktop, WebSocket in a browser).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/Protocol.h"
#include "net/RelayService.h"
#include "net/RelaySettings.h"
#include "net/RelayWire.h"

namespace net {

// How long the relay a redirect names has to answer this client's connect before the join is reported
// Unavailable (from the relay that sent it there, connected again): a relay of the cluster that has just
// died would otherwise hold the search for the whole connect time-out. Once connected, the Hello and
// the seat's claim take what they take.
constexpr uint32_t REDIRECT_CONNECT_TIMEOUT_MS = 2000;
// A connect made to resume a session gives up after this and tries again, until the resume window ends;
// a connect refused at once is tried again after 0.25 s, then twice as long each time, up to this (a
// network that came back is found within a second).
constexpr uint32_t RESUME_ATTEMPT_TIMEOUT_MS = 2000;
constexpr uint32_t RESUME_BACKOFF_MAX_MS = 1000;
// A client not serviced this long was frozen (a stopped process, a suspended page): its connection in a
// room is taken up again at once rather than after the wire's own time-out, which may outlast the grace.
constexpr uint32_t FROZEN_GAP_MS = 2000;
// An Ack tells the relay how many of its numbered messages arrived after this many more did.
constexpr uint32_t ACK_EVERY = 8;

// Not thread-safe: one thread owns a client and calls Service() once per frame. Nothing blocks. A
// callback may call any operation except destroying the client.
//
// A connection that closes or goes silent in a room without a goodbye is not reported: the client
// connects again by itself within the settings' resume window, takes up its session with the token of
// its Welcome, receives what it missed, in order and once, and sends again only what the relay had not
// taken. Meanwhile it stays connected and in its room for the caller, and what the caller sends waits.
class RelayClient : public RelayService {
  public:
    explicit RelayClient(RelaySettings settings = {});
    ~RelayClient() override;
    RelayClient(const RelayClient&) = delete;
    RelayClient& operator=(const RelayClient&) = delete;

    void SetCallbacks(RelayCallbacks callbacks) override { callbacks_ = std::move(callbacks); }
    const RelaySettings& Settings() const { return settings_; }
    void SetSettings(RelaySettings settings) { settings_ = std::move(settings); }

    // True from Connect until the connection ends or Disconnect is called, in any state.
    bool IsConnected() const override;
    // True once the server has welcomed this client (matchmaking possible), while it follows a redirect
    // to the relay of a cluster that holds its room, while it returns from one that did not answer, and
    // while it resumes its session.
    bool IsConnectedAndReady() const override {
        return state_ == State::Ready || redirect_.has_value() || returning_.has_value() ||
               resuming_.has_value();
    }
    // True while the connection broke and the client is taking up its session again.
    bool Resuming() const { return resuming_.has_value(); }
    // Test seam: the network goes away for offlineMs, without a word to the relay (the wire is dropped
    // and no connect starts before then), as a phone in a tunnel.
    void CutConnection(uint32_t offlineMs);

    // Used by the next Connect; they are not sent again while connected.
    void SetGameVersion(std::string gameVersion) override { gameVersion_ = std::move(gameVersion); }
    void SetNickName(std::string nickname) override { nickname_ = std::move(nickname); }
    void SetPlayerProperties(PlayerProperties properties) override {
        playerProperties_ = std::move(properties);
    }
    const std::string& NickName() const { return nickname_; }

    // Starts connecting to the settings' address, dropping any earlier connection without a report.
    // The outcome arrives as onServiceReady or onConnectionClosed, ConnectFailed at the latest once the
    // settings' peer time-out has passed without a welcome.
    void Connect() override;
    // Starts a graceful disconnect; onConnectionClosed(ClientDisconnect) follows in a later Service().
    void Disconnect() override;
    // Sends, receives and runs the callbacks of whatever arrived. Call once per frame.
    void Service() override;
    // Sends everything queued now instead of at the next Service().
    void SendOutgoingCommands() override;
    // The wire's socket descriptor once Connect has been called (-1 before, and in a browser), for a
    // loop that sleeps until one of many clients has traffic; reading it is Service()'s job alone.
    int NativeSocket() const;

    // From the server's latest statistics (same game version); 0 until ready.
    int CountOfPlayersInRooms() const override { return static_cast<int>(stats_.playersInRooms); }
    int CountOfPlayers() const override { return static_cast<int>(stats_.playersOnline); }

    // Each returns false and sends nothing when the client is not ready, is in the wrong room state (in a
    // room for a join or create, outside one otherwise) or the request breaks the protocol's limits.
    bool JoinRandomRoom(const Lobby& lobby, std::optional<std::string> filter) override;
    bool CreateRoom(const RoomOptions& options, const Lobby& lobby) override;
    bool JoinOrCreateRoom(const Lobby& lobby, const std::vector<std::optional<std::string>>& filters,
                          const RoomOptions& options) override;
    bool CreatePrivateRoom(const Lobby& lobby, const RoomProperties& properties) override;
    bool JoinRoomByCode(const std::string& code) override;
    bool LeaveRoom() override;
    // Opens or closes the current room for joining; a closed room stays listed.
    bool SetRoomOpen(bool isOpen) override;

    bool InRoom() const override { return room_.has_value(); }
    std::optional<RoomInfo> CurrentRoom() const override;
    bool IsMasterClient() const override { return room_ && room_->master == actor_; }
    uint32_t LocalActor() const override { return actor_; }
    uint32_t MasterActor() const override { return room_ ? room_->master : 0; }
    // The other players of the current room, in the order they joined.
    const std::vector<PlayerInfo>& OtherPlayers() const override;

    // Raises an event to every other player of the room, reliable and in order; false when not in a
    // room, the code is a service code or the content is not null or an array of scalars that fits.
    bool RaiseEvent(uint8_t code, const nlohmann::json& content) override;

    // Receivers get every event (service codes included) until removed; returns a handle for removal.
    int AddEventReceiver(std::function<void(const NetworkEvent&)> receiver) override;
    void RemoveEventReceiver(int handle) override;

  private:
    enum class State { Disconnected, Connecting, Handshaking, Ready, Disconnecting };
    struct Room {
        RoomInfo info;
        uint32_t master = 0;
        std::vector<PlayerInfo> others;
    };
    struct Receiver {
        int handle = 0;
        std::function<void(const NetworkEvent&)> receive;
    };
    // A redirect being followed: the kept seat's token and the join it answers.
    struct Redirection {
        std::string token;
        MessageType operation = MessageType::JoinOrCreate;
        std::chrono::steady_clock::time_point deadline;  // for the connect to the relay it names
    };

    // Sends one message if it keeps the protocol's rules; fieldsChecked: only its size is left to check.
    bool Send(const ClientMessage& message, bool fieldsChecked = false);
    void HandleMessage(ServerMessage message);
    // What a closed connection means to the game, from the server's reason and how far it had come.
    DisconnectCause CauseOfClose(DisconnectReason reason) const;
    void Close(DisconnectCause cause);
    // Opens the wire's connection to the address; false (with the close to report) when it cannot start.
    bool OpenPeer(const std::string& address);
    // The server sent this client's join to the relay holding its room: leaves this one, connects there,
    // and claims the seat once welcomed, so the caller sees the join answered as by one server.
    void FollowRedirect(const Redirect& redirect);
    // The relay of a redirect did not welcome this client in time or closed: connects to the settings'
    // relay again and, once welcomed there, reports the join Unavailable, so the caller searches again.
    void ReturnFromRedirect(const char* why);
    // Reports the join as failed through the callback of its operation.
    void FailJoin(MessageType operation, ErrorCode code, const std::string& message);
    // Matchmaking may start: welcomed, outside a room and not following a redirect.
    bool CanJoin() const { return state_ == State::Ready && !room_ && !redirect_; }
    // Room operations may be asked for: welcomed, or resuming (they are sent once it has).
    bool Speaking() const { return state_ == State::Ready || resuming_.has_value(); }
    // The connection broke in a room: starts taking up the session again, the first connect after delayMs.
    void BeginResume(uint32_t delayMs);
    // Connects again when the next attempt is due; gives up when the window is over.
    void ContinueResume(std::chrono::steady_clock::time_point now);
    // The relay took up the session: what it did not take is sent again, in order.
    void FinishResume(const Resumed& resumed);
    // Counts a numbered message of the relay, acknowledging now and then.
    void NoteReceived(const ServerMessage& message);
    void Dispatch(const NetworkEvent& event);
    void DropPeer();
    // Another player of the room by actor; null when none.
    const PlayerInfo* OtherPlayer(uint32_t actor) const;

    RelaySettings settings_;
    RelayCallbacks callbacks_;
    std::unique_ptr<RelayWire> wire_;
    State state_ = State::Disconnected;
    std::optional<DisconnectCause> pendingClose_;
    // Until welcomed, the attempt gives up here: the wire's own retries would take about twice as long.
    std::chrono::steady_clock::time_point connectDeadline_;

    std::string gameVersion_;
    std::string nickname_;
    PlayerProperties playerProperties_;

    uint32_t actor_ = 0;
    Stats stats_;
    std::optional<Room> room_;
    std::optional<MessageType> pendingJoin_;  // a join sent and not yet answered
    std::optional<Redirection> redirect_;
    std::optional<MessageType> returning_;  // the join of a failed redirect, reported once welcomed home
    std::vector<Receiver> receivers_;
    int nextReceiver_ = 1;
    std::vector<PlayerInfo> noPlayers_;

    // The session, for a resume.
    struct Resumption {
        std::chrono::steady_clock::time_point giveUp;       // the end of the window
        std::chrono::steady_clock::time_point nextAttempt;  // when to connect again, once not connecting
        std::chrono::steady_clock::time_point attemptEnds;  // of the connect under way
        uint32_t backoffMs = 250;
    };
    std::string address_;      // of the relay spoken to now
    std::string resumeToken_;  // a secret: never logged; empty: the relay keeps no session
    uint32_t received_ = 0;    // numbered messages of the relay received in this session
    uint32_t acked_ = 0;       // the last count told in an Ack
    uint32_t sent_ = 0;        // messages sent in this session
    // Sent and not yet taken by the relay (number 0: asked for while resuming, not sent yet).
    std::deque<std::pair<uint32_t, Bytes>> unconfirmed_;
    std::optional<Resumption> resuming_;
    std::optional<std::chrono::steady_clock::time_point> lastService_;
};

}  // namespace net
