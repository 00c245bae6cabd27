// The relay client: an ENet peer to the server, serviced without blocking from the frame loop.
#include "net/RelayClient.h"

#include <enet/enet.h>
#include <spdlog/spdlog.h>

#include <algorithm>

namespace net {
namespace {

// Sends and receives nothing when handed to enet_host_service: only what is queued is dispatched.
constexpr enet_uint32 NO_WAIT = 0;

// True when the message passes the same validation the server applies, so no refusal is provoked.
bool PassesDecoder(const Bytes& bytes) {
    return bytes.size() <= MAX_MESSAGE_BYTES &&
           std::holds_alternative<ClientMessage>(DecodeClientMessage(bytes));
}

void SetTimeouts(ENetPeer* peer, uint32_t timeoutMs) {
    // Limit 0 keeps ENet's default round-trip multiplier; the maximum bounds the wait whatever the RTT.
    enet_peer_timeout(peer, 0, std::max<uint32_t>(timeoutMs / 2, 1), std::max<uint32_t>(timeoutMs, 1));
}

}  // namespace

const char* ToString(DisconnectCause cause) {
    switch (cause) {
        case DisconnectCause::ClientDisconnect:
            return "client disconnect";
        case DisconnectCause::ConnectFailed:
            return "connect failed";
        case DisconnectCause::ConnectionLost:
            return "connection lost";
        case DisconnectCause::ServerShutdown:
            return "server shutdown";
        case DisconnectCause::Kicked:
            return "kicked by the server";
        case DisconnectCause::ProtocolMismatch:
            return "protocol mismatch";
        case DisconnectCause::ServerFull:
            return "server full";
        case DisconnectCause::InvalidAddress:
            return "invalid server address";
        case DisconnectCause::InvalidPlayer:
            return "invalid game version, nickname or properties";
    }
    return "unknown";
}

RelayClient::RelayClient(RelaySettings settings) : settings_(std::move(settings)) {}

RelayClient::~RelayClient() {
    DropPeer();
    if (host_ != nullptr) {
        enet_host_destroy(host_);
    }
}

bool RelayClient::IsConnected() const {
    return state_ == State::Connecting || state_ == State::Handshaking || state_ == State::Ready;
}

void RelayClient::DropPeer() {
    if (peer_ != nullptr) {
        enet_peer_disconnect_now(peer_, static_cast<enet_uint32>(DisconnectReason::ClientLeaving));
        peer_ = nullptr;
    }
    state_ = State::Disconnected;
    pendingClose_.reset();
    room_.reset();
    pendingJoin_.reset();
    redirect_.reset();
    stats_ = {};
    actor_ = 0;
}

void RelayClient::Connect() {
    DropPeer();
    if (!PassesDecoder(Encode(Hello{PROTOCOL_VERSION, gameVersion_, nickname_, playerProperties_}))) {
        pendingClose_ = DisconnectCause::InvalidPlayer;
        return;
    }
    OpenPeer(settings_.serverAddress);
}

bool RelayClient::OpenPeer(const std::string& serverAddress) {
    auto endpoint = ParseServerAddress(serverAddress);
    if (!endpoint) {
        pendingClose_ = DisconnectCause::InvalidAddress;
        return false;
    }
    if (host_ == nullptr && library_.Ok()) {
        host_ = enet_host_create(nullptr, 1, CHANNEL_COUNT, 0, 0);
        if (host_ != nullptr) {
            host_->maximumPacketSize = ENET_PACKET_LIMIT;
            host_->maximumWaitingData = ENET_WAITING_DATA_LIMIT;
        }
    }
    ENetAddress address{};
    if (host_ == nullptr || enet_address_set_host_ip(&address, endpoint->host.c_str()) != 0) {
        pendingClose_ = DisconnectCause::ConnectFailed;
        return false;
    }
    address.port = endpoint->port;
    peer_ = enet_host_connect(host_, &address, CHANNEL_COUNT, PROTOCOL_VERSION);
    if (peer_ == nullptr) {
        pendingClose_ = DisconnectCause::ConnectFailed;
        return false;
    }
    SetTimeouts(peer_, settings_.peerTimeoutMs);
    state_ = State::Connecting;
    return true;
}

void RelayClient::FollowRedirect(const Redirect& redirect) {
    if (!pendingJoin_ || room_ || state_ != State::Ready) {
        spdlog::warn("relay client: ignored a redirect that answers no join of ours");
        return;
    }
    const MessageType operation = *pendingJoin_;
    if (redirect_) {
        // Sent on a second time: a client meets at most two relays for one join.
        redirect_.reset();
        pendingJoin_.reset();
        FailJoin(operation, ErrorCode::Unavailable, "the relay holding the room sent the join on again");
        return;
    }
    // Nothing of ours is queued outside a room, so this relay may be left at once.
    enet_peer_disconnect_now(peer_, static_cast<enet_uint32>(DisconnectReason::ClientLeaving));
    peer_ = nullptr;
    if (!OpenPeer(redirect.host + ":" + std::to_string(redirect.port))) {
        pendingClose_ = DisconnectCause::ConnectFailed;
        state_ = State::Disconnected;
        pendingJoin_.reset();
        return;
    }
    redirect_ = Redirection{redirect.token, operation};
}

void RelayClient::FailJoin(MessageType operation, ErrorCode code, const std::string& message) {
    auto& callback =
        operation == MessageType::JoinRandom ? callbacks_.onRandomJoinFailed : callbacks_.onCreateRoomFailed;
    if (callback) {
        callback(code, message);
    }
}

void RelayClient::Disconnect() {
    if (!IsConnected()) {
        return;
    }
    room_.reset();
    pendingJoin_.reset();
    redirect_.reset();
    if (state_ == State::Connecting) {
        // Not yet connected: ENet drops the attempt at once and will report nothing.
        enet_peer_reset(peer_);
        peer_ = nullptr;
        pendingClose_ = DisconnectCause::ClientDisconnect;
    } else {
        // "Later": after everything queued has been sent and acknowledged, so the last event raised
        // before leaving still reaches the room (a plain disconnect throws the queue away).
        enet_peer_disconnect_later(peer_, static_cast<enet_uint32>(DisconnectReason::ClientLeaving));
    }
    state_ = State::Disconnecting;
}

void RelayClient::Service() {
    ENetEvent event;
    while (host_ != nullptr && enet_host_service(host_, &event, NO_WAIT) > 0) {
        if (event.peer != peer_) {
            if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                enet_packet_destroy(event.packet);
            }
            continue;
        }
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                SetTimeouts(peer_, settings_.peerTimeoutMs);
                state_ = State::Handshaking;
                Send(Hello{PROTOCOL_VERSION, gameVersion_, nickname_, playerProperties_});
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                auto decoded = DecodeServerMessage({event.packet->data, event.packet->dataLength});
                enet_packet_destroy(event.packet);
                if (auto* error = std::get_if<DecodeError>(&decoded)) {
                    spdlog::warn("relay client: dropped a bad server message: {}", error->message);
                } else if (state_ == State::Handshaking || state_ == State::Ready) {
                    HandleMessage(std::move(std::get<ServerMessage>(decoded)));
                }
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                DisconnectCause cause = DisconnectCause::ConnectionLost;
                switch (static_cast<DisconnectReason>(event.data)) {
                    case DisconnectReason::ServerShutdown:
                        cause = DisconnectCause::ServerShutdown;
                        break;
                    case DisconnectReason::Kicked:
                        cause = DisconnectCause::Kicked;
                        break;
                    case DisconnectReason::ProtocolMismatch:
                        cause = DisconnectCause::ProtocolMismatch;
                        break;
                    case DisconnectReason::ServerFull:
                        cause = DisconnectCause::ServerFull;
                        break;
                    default:
                        cause = state_ == State::Connecting ? DisconnectCause::ConnectFailed
                                                            : DisconnectCause::ConnectionLost;
                }
                if (state_ == State::Disconnecting) {
                    cause = DisconnectCause::ClientDisconnect;
                }
                peer_ = nullptr;
                Close(cause);
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
    }
    if (pendingClose_) {
        auto cause = *pendingClose_;
        pendingClose_.reset();
        Close(cause);
    }
}

void RelayClient::SendOutgoingCommands() {
    if (host_ != nullptr) {
        enet_host_flush(host_);
    }
}

int RelayClient::NativeSocket() const {
    return host_ != nullptr ? static_cast<int>(host_->socket) : -1;
}

void RelayClient::Close(DisconnectCause cause) {
    state_ = State::Disconnected;
    room_.reset();
    pendingJoin_.reset();
    redirect_.reset();
    stats_ = {};
    actor_ = 0;
    if (callbacks_.onConnectionClosed) {
        callbacks_.onConnectionClosed(cause);
    }
}

bool RelayClient::Send(const ClientMessage& message, bool fieldsChecked) {
    if (peer_ == nullptr) {
        return false;
    }
    Bytes bytes = Encode(message);
    if (fieldsChecked ? bytes.size() > MAX_MESSAGE_BYTES : !PassesDecoder(bytes)) {
        return false;
    }
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE);
    if (packet == nullptr) {
        return false;
    }
    if (enet_peer_send(peer_, CHANNEL, packet) != 0) {
        enet_packet_destroy(packet);
        return false;
    }
    return true;
}

void RelayClient::HandleMessage(ServerMessage message) {
    if (auto* welcome = std::get_if<Welcome>(&message)) {
        if (state_ != State::Handshaking) {
            return;
        }
        actor_ = welcome->actor;
        stats_ = {welcome->playersInRooms, welcome->playersOnline};
        state_ = State::Ready;
        if (redirect_) {
            // Arrived at the relay of a redirect: the seat is claimed in place of the join.
            Send(ClaimSeat{redirect_->token});
            return;
        }
        if (callbacks_.onServiceReady) {
            callbacks_.onServiceReady();
        }
    } else if (auto* stats = std::get_if<Stats>(&message)) {
        stats_ = *stats;
    } else if (auto* failed = std::get_if<Failed>(&message)) {
        MessageType operation = failed->operation;
        if (operation == MessageType::ClaimSeat) {
            if (!redirect_) {
                return;
            }
            operation = redirect_->operation;
        }
        redirect_.reset();
        pendingJoin_.reset();
        FailJoin(operation, failed->code, failed->message);
    } else if (auto* redirect = std::get_if<Redirect>(&message)) {
        FollowRedirect(*redirect);
    } else if (auto* joined = std::get_if<RoomJoined>(&message)) {
        redirect_.reset();
        pendingJoin_.reset();
        Room room;
        room.info = {joined->room,       static_cast<int>(joined->players.size()) + 1,
                     joined->maxPlayers, joined->isOpen,
                     joined->isVisible,  std::move(joined->properties)};
        room.master = joined->master;
        room.others = std::move(joined->players);
        room_ = std::move(room);
        if (callbacks_.onRoomJoined) {
            callbacks_.onRoomJoined();
        }
    } else if (auto* entered = std::get_if<PlayerEntered>(&message)) {
        if (!room_) {
            return;
        }
        room_->others.push_back(entered->player);
        room_->info.playerCount = static_cast<int>(room_->others.size()) + 1;
        if (callbacks_.onOpponentEntered) {
            callbacks_.onOpponentEntered(entered->player);
        }
        Dispatch({SERVICE_EVENT_JOIN, nlohmann::json::array({entered->player.actor}), entered->player.actor});
    } else if (auto* left = std::get_if<PlayerLeft>(&message)) {
        if (!room_) {
            return;
        }
        auto it = std::find_if(room_->others.begin(), room_->others.end(),
                               [&](const PlayerInfo& p) { return p.actor == left->actor; });
        if (it == room_->others.end()) {
            return;
        }
        PlayerInfo player = *it;
        room_->others.erase(it);
        room_->info.playerCount = static_cast<int>(room_->others.size()) + 1;
        room_->master = left->master;
        if (callbacks_.onOpponentLeft) {
            callbacks_.onOpponentLeft(player);
        }
        Dispatch({SERVICE_EVENT_LEAVE, nlohmann::json::array({player.actor}), player.actor});
    } else if (auto* updated = std::get_if<RoomUpdated>(&message)) {
        if (room_) {
            room_->info.isOpen = updated->isOpen;
        }
    } else if (auto* event = std::get_if<Event>(&message)) {
        if (room_) {
            Dispatch({event->code, std::move(event->content), event->sender});
        }
    } else if (auto* error = std::get_if<Error>(&message)) {
        spdlog::warn("relay client: the server refused a message: {}", error->message);
        if (callbacks_.onServerError) {
            callbacks_.onServerError(error->code, error->message);
        }
    }
}

void RelayClient::Dispatch(const NetworkEvent& event) {
    // Receivers may add or remove receivers while being called: walk the handles known now.
    std::vector<int> handles;
    handles.reserve(receivers_.size());
    for (const auto& receiver : receivers_) {
        handles.push_back(receiver.handle);
    }
    for (int handle : handles) {
        auto it = std::find_if(receivers_.begin(), receivers_.end(),
                               [&](const Receiver& r) { return r.handle == handle; });
        if (it != receivers_.end()) {
            auto receive = it->receive;  // a copy: the receiver may remove itself
            receive(event);
        }
    }
}

bool RelayClient::JoinRandomRoom(const Lobby& lobby, std::optional<std::string> filter) {
    if (!CanJoin() || !Send(JoinRandom{lobby, std::move(filter)})) {
        return false;
    }
    pendingJoin_ = MessageType::JoinRandom;
    return true;
}

bool RelayClient::CreateRoom(const RoomOptions& options, const Lobby& lobby) {
    if (!CanJoin()) {
        return false;
    }
    return Send(net::CreateRoom{options.name, options.maxPlayers, options.isVisible, options.isOpen,
                                options.customRoomProperties, options.customRoomPropertiesForLobby, lobby});
}

bool RelayClient::JoinOrCreateRoom(const Lobby& lobby, const std::vector<std::optional<std::string>>& filters,
                                   const RoomOptions& options) {
    if (!CanJoin()) {
        return false;
    }
    net::CreateRoom room{std::nullopt,   options.maxPlayers,           options.isVisible,
                         options.isOpen, options.customRoomProperties, options.customRoomPropertiesForLobby,
                         lobby};
    if (!Send(JoinOrCreate{lobby, filters, std::move(room)})) {
        return false;
    }
    pendingJoin_ = MessageType::JoinOrCreate;
    return true;
}

bool RelayClient::LeaveRoom() {
    if (state_ != State::Ready || !room_ || !Send(net::LeaveRoom{})) {
        return false;
    }
    room_.reset();
    return true;
}

bool RelayClient::SetRoomOpen(bool isOpen) {
    if (state_ != State::Ready || !room_ || !Send(net::SetRoomOpen{isOpen})) {
        return false;
    }
    room_->info.isOpen = isOpen;
    return true;
}

std::optional<RoomInfo> RelayClient::CurrentRoom() const {
    if (!room_) {
        return std::nullopt;
    }
    return room_->info;
}

const std::vector<PlayerInfo>& RelayClient::OtherPlayers() const {
    return room_ ? room_->others : noPlayers_;
}

bool RelayClient::RaiseEvent(uint8_t code, const nlohmann::json& content) {
    // Checked here rather than by decoding the encoded message: events are the one frequent message.
    if (state_ != State::Ready || !room_ || code > LAST_GAME_EVENT_CODE || !IsValidContent(content)) {
        return false;
    }
    return Send(net::RaiseEvent{code, content}, true);
}

int RelayClient::AddEventReceiver(std::function<void(const NetworkEvent&)> receiver) {
    int handle = nextReceiver_++;
    receivers_.push_back({handle, std::move(receiver)});
    return handle;
}

void RelayClient::RemoveEventReceiver(int handle) {
    std::erase_if(receivers_, [&](const Receiver& r) { return r.handle == handle; });
}

}  // namespace net
