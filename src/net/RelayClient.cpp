// The relay client: the protocol's state over the build's wire, serviced without blocking from the frame
// loop.
#include "net/RelayClient.h"

#include <spdlog/spdlog.h>

#include <algorithm>

namespace net {
namespace {

// True when the message passes the same validation the server applies, so no refusal is provoked.
bool PassesDecoder(const Bytes& bytes) {
    // The size is tested first, so an oversized message is never handed to the decoder. Send
    // relies on this check for everything except messages whose fields its caller has already
    // checked.
    return bytes.size() <= MAX_MESSAGE_BYTES &&
           std::holds_alternative<ClientMessage>(DecodeClientMessage(bytes));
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
    // Reached only by a value that none of the cases names. Every result is a string literal, so
    // callers may keep the pointer and must not free it.
    return "unknown";
}

RelayClient::RelayClient(RelaySettings settings) : settings_(std::move(settings)), wire_(MakeRelayWire()) {}

RelayClient::~RelayClient() = default;

// While a session is being resumed, state_ falls back to Disconnected between attempts, so
// resuming_ has to be asked as well. Disconnecting does not count, which makes a second
// Disconnect() do nothing.
bool RelayClient::IsConnected() const {
    return state_ == State::Connecting || state_ == State::Handshaking || state_ == State::Ready ||
           resuming_.has_value();
}

// Clears the connection and session state without running a callback, unlike Close. It also
// discards a cause still waiting in pendingClose_, so an earlier attempt's failure is not reported
// against the new one. Settings, callbacks, receivers and the player's identity stay.
void RelayClient::DropPeer() {
    wire_->Drop();
    state_ = State::Disconnected;
    pendingClose_.reset();
    room_.reset();
    pendingJoin_.reset();
    redirect_.reset();
    returning_.reset();
    resuming_.reset();
    resumeToken_.clear();
    unconfirmed_.clear();
    stats_ = {};
    actor_ = 0;
}

void RelayClient::Connect() {
    DropPeer();
    // The Hello is tried against the decoder before any connection is opened. A failure only sets
    // pendingClose_; the callback runs from Service(), so Connect() itself never calls back into
    // the game.
    if (!PassesDecoder(Encode(Hello{PROTOCOL_VERSION, gameVersion_, nickname_, playerProperties_}))) {
        pendingClose_ = DisconnectCause::InvalidPlayer;
        return;
    }
    OpenPeer(settings_.serverAddress);
}

// Shared by Connect, FollowRedirect and ReturnFromRedirect. On failure it leaves a cause in
// pendingClose_ for Service() to report and does not touch state_.
bool RelayClient::OpenPeer(const std::string& serverAddress) {
    // Kept because ContinueResume reopens this address: after a redirect the session lives on the
    // relay that was redirected to, not on the one in the settings.
    address_ = serverAddress;
    switch (wire_->Open(serverAddress, settings_.peerTimeoutMs)) {
        case WireOpen::Started:
            state_ = State::Connecting;
            connectDeadline_ =
                std::chrono::steady_clock::now() + std::chrono::milliseconds(settings_.peerTimeoutMs);
            return true;
        case WireOpen::InvalidAddress:
            pendingClose_ = DisconnectCause::InvalidAddress;
            return false;
        case WireOpen::Failed:
            break;
    }
    pendingClose_ = DisconnectCause::ConnectFailed;
    return false;
}

void RelayClient::FollowRedirect(const Redirect& redirect) {
    // Only joins that recorded pendingJoin_ can be redirected, and only while welcomed and outside
    // a room. Leaving the wire in any other state would abandon a room or a handshake under way.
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
    const std::string address = wire_->AddressOf(redirect.host, redirect.port, redirect.webPort);
    // Nothing has been dropped yet at this point, so the client stays Ready on its present relay
    // and the caller can search again at once.
    if (address.empty()) {
        pendingJoin_.reset();
        FailJoin(operation, ErrorCode::Unavailable, "the relay holding the room cannot be reached from here");
        return;
    }
    // Nothing of ours is queued outside a room, so this relay may be left at once.
    wire_->Drop();
    if (!OpenPeer(address)) {
        // Replaces whatever cause OpenPeer stored, so a bad address sent by a relay is reported as
        // a failed connect and not as an invalid address in the player's settings.
        pendingClose_ = DisconnectCause::ConnectFailed;
        state_ = State::Disconnected;
        pendingJoin_.reset();
        return;
    }
    // pendingJoin_ stays set along with this, since the join is still unanswered. When the new
    // relay's Welcome arrives, HandleMessage sends the token as a ClaimSeat; RoomJoined or Failed
    // then ends the redirect.
    redirect_ = Redirection{
        redirect.token, operation,
        std::chrono::steady_clock::now() + std::chrono::milliseconds(REDIRECT_CONNECT_TIMEOUT_MS)};
}

void RelayClient::ReturnFromRedirect(const char* why) {
    spdlog::warn("relay client: the relay holding the room {}; searching from the first relay again", why);
    // Copied out before redirect_ is reset, because the operation is needed later to choose the
    // failure callback.
    const MessageType operation = redirect_->operation;
    wire_->Drop();
    redirect_.reset();
    pendingJoin_.reset();
    if (OpenPeer(settings_.serverAddress)) {
        // The failure is held back until the first relay has welcomed the client again, so that
        // the caller can start a new search from inside the callback. If the connection cannot
        // even be started, pendingClose_ reports that instead.
        returning_ = operation;
    }
}

// JoinOrCreate and CreateRoom both end in onCreateRoomFailed, as does any operation not named
// here. Callers clear redirect_, pendingJoin_ or returning_ before calling, because the callback
// may start another join straight away.
void RelayClient::FailJoin(MessageType operation, ErrorCode code, const std::string& message) {
    const bool byCode = operation == MessageType::CreatePrivate || operation == MessageType::JoinByCode;
    auto& callback = byCode                                 ? callbacks_.onCodeJoinFailed
                     : operation == MessageType::JoinRandom ? callbacks_.onRandomJoinFailed
                                                            : callbacks_.onCreateRoomFailed;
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
    returning_.reset();
    if (resuming_) {
        // No connection to say goodbye on: the relay keeps the seat until its grace ends.
        resuming_.reset();
        wire_->Drop();
        pendingClose_ = DisconnectCause::ClientDisconnect;
    } else if (state_ == State::Connecting) {
        // Not yet connected: the attempt is dropped at once and the wire will report nothing.
        wire_->Drop();
        pendingClose_ = DisconnectCause::ClientDisconnect;
    } else {
        // An open connection is closed gracefully: the wire later delivers a Closed event, which
        // CauseOfClose turns into ClientDisconnect because of the state set below. Messages that
        // arrive in between are decoded but not handled.
        wire_->Close();
    }
    state_ = State::Disconnecting;
}

DisconnectCause RelayClient::CauseOfClose(DisconnectReason reason) const {
    // Tested before the reason, so a close the game asked for is reported as its own even if the
    // server gives another reason at the same moment.
    if (state_ == State::Disconnecting) {
        return DisconnectCause::ClientDisconnect;
    }
    switch (reason) {
        case DisconnectReason::ServerShutdown:
            return DisconnectCause::ServerShutdown;
        case DisconnectReason::Kicked:
            return DisconnectCause::Kicked;
        case DisconnectReason::ProtocolMismatch:
            return DisconnectCause::ProtocolMismatch;
        case DisconnectReason::ServerFull:
            return DisconnectCause::ServerFull;
        case DisconnectReason::Idle:  // shown as any lost connection: the game was not searching or playing
        case DisconnectReason::Unknown:
        case DisconnectReason::ClientLeaving:
            break;
    }
    // Only a connection that never opened counts as ConnectFailed. One lost during the handshake,
    // after the wire had opened, is a ConnectionLost.
    return state_ == State::Connecting ? DisconnectCause::ConnectFailed : DisconnectCause::ConnectionLost;
}

// Runs in three steps: detect a freeze, drain the wire's events, then check the deadlines and
// report a pending close. Callbacks run inside it and may change the state, so each step reads the
// members afresh.
void RelayClient::Service() {
    const auto started = std::chrono::steady_clock::now();
    // lastService_ is empty on the first call, so the time before it never counts as a freeze.
    // With FROZEN_GAP_MS at 2000, a gap of 2000 ms is still normal and a longer one is a freeze.
    const bool frozen = lastService_ && started - *lastService_ > std::chrono::milliseconds(FROZEN_GAP_MS);
    if (frozen && resuming_) {
        // It could not try while frozen: the window counts the time it ran, and the next try is now.
        resuming_->giveUp += started - *lastService_;
        resuming_->nextAttempt = started;
    } else if (frozen && state_ == State::Ready && room_ && !resumeToken_.empty() &&
               settings_.resumeWindowMs > 0) {
        // Frozen for a while: the relay may have let this connection go, and the wire may take its whole
        // time-out to tell. A new connection takes the session over either way.
        wire_->Vanish();
        BeginResume(0);
    }
    lastService_ = started;
    while (auto event = wire_->Poll()) {
        switch (event->type) {
            case WireEvent::Type::Opened:
                state_ = State::Handshaking;
                if (resuming_) {
                    // received_ tells the relay how many of its numbered messages arrived, so it
                    // can go on from the next one. Send lets a Resume through while resuming_ is
                    // set; any other message would be queued.
                    Send(Resume{resumeToken_, received_});
                } else {
                    Send(Hello{PROTOCOL_VERSION, gameVersion_, nickname_, playerProperties_});
                }
                break;
            case WireEvent::Type::Received: {
                auto decoded = DecodeServerMessage(event->bytes);
                if (auto* error = std::get_if<DecodeError>(&decoded)) {
                    spdlog::warn("relay client: dropped a bad server message: {}", error->message);
                } else if (state_ == State::Handshaking || state_ == State::Ready) {
                    HandleMessage(std::move(std::get<ServerMessage>(decoded)));
                }
                break;
            }
            case WireEvent::Type::Closed:
                // The order of these tests matters. A close during a redirect sends the client
                // back to the first relay, and a close during a resume only fails that attempt.
                // Otherwise a session is resumed only if it was in a room and the close gave no
                // reason; a stated reason, such as a kick, is final.
                if (redirect_) {
                    ReturnFromRedirect("closed the connection");
                } else if (resuming_) {
                    state_ = State::Disconnected;  // this attempt failed; the next one is due later
                    resuming_->nextAttempt =
                        std::chrono::steady_clock::now() + std::chrono::milliseconds(resuming_->backoffMs);
                    // Doubled after the delay has been used, so successive closes wait 250, 500,
                    // 1000 and then 1000 ms again.
                    resuming_->backoffMs =
                        std::min<uint32_t>(resuming_->backoffMs * 2, RESUME_BACKOFF_MAX_MS);
                } else if (state_ == State::Ready && room_ && !resumeToken_.empty() &&
                           settings_.resumeWindowMs > 0 && event->reason == DisconnectReason::Unknown) {
                    BeginResume(0);
                } else {
                    Close(CauseOfClose(event->reason));
                }
                break;
        }
    }
    const auto now = std::chrono::steady_clock::now();
    // One set of timers applies at a time. A resume has its own attempt and window limits and
    // ignores connectDeadline_. A redirect has its short deadline only while connecting; once its
    // handshake has begun, the connectDeadline_ set by OpenPeer takes over.
    if (resuming_) {
        ContinueResume(now);
    } else if (redirect_ && state_ == State::Connecting && now >= redirect_->deadline) {
        ReturnFromRedirect("did not answer in time");
    } else if (!pendingClose_ && (state_ == State::Connecting || state_ == State::Handshaking) &&
               now >= connectDeadline_) {
        wire_->Drop();
        pendingClose_ = DisconnectCause::ConnectFailed;
    }
    if (pendingClose_) {
        // Copied and cleared before Close, because the callback may call Connect(), which can
        // store a new cause that must survive until a later call.
        auto cause = *pendingClose_;
        pendingClose_.reset();
        Close(cause);
    }
}

void RelayClient::SendOutgoingCommands() {
    wire_->Flush();
}

int RelayClient::NativeSocket() const {
    return wire_->NativeSocket();
}

// Everything is cleared before the callback runs, so the game sees a disconnected client there and
// may call Connect() from it. The wire is not touched: it has already closed or been dropped by
// the caller.
void RelayClient::Close(DisconnectCause cause) {
    state_ = State::Disconnected;
    resuming_.reset();
    resumeToken_.clear();
    unconfirmed_.clear();
    room_.reset();
    pendingJoin_.reset();
    redirect_.reset();
    returning_.reset();
    stats_ = {};
    actor_ = 0;
    if (callbacks_.onConnectionClosed) {
        callbacks_.onConnectionClosed(cause);
    }
}

bool RelayClient::Send(const ClientMessage& message, bool fieldsChecked) {
    const bool resume = std::holds_alternative<Resume>(message);
    // Sending needs an open connection, or a resume under way, when messages other than the Resume
    // itself are accepted and queued below.
    if (state_ != State::Handshaking && state_ != State::Ready && !(resuming_ && !resume)) {
        return false;
    }
    Bytes bytes = Encode(message);
    if (fieldsChecked ? bytes.size() > MAX_MESSAGE_BYTES : !PassesDecoder(bytes)) {
        return false;
    }
    if (resuming_ && !resume) {
        // Sent once the session is taken up again, after what the relay had not taken yet.
        if (!std::holds_alternative<Ack>(message)) {
            unconfirmed_.emplace_back(0, std::move(bytes));
        }
        return true;
    }
    // Handshake messages, and everything sent in a session without a resume token, go out without
    // a number and are not kept, since there would be nothing to resume.
    if (state_ != State::Ready || resumeToken_.empty()) {
        return wire_->Send(bytes);
    }
    // Every message takes a number, an Ack too, because sent_ must match the relay's own count.
    // Only the others are kept for sending again, so the numbers in unconfirmed_ can have gaps.
    ++sent_;
    if (!std::holds_alternative<Ack>(message)) {
        unconfirmed_.emplace_back(sent_, bytes);
    }
    return wire_->Send(bytes);
}

void RelayClient::HandleMessage(ServerMessage message) {
    // Until the relay answers the Resume, only Resumed or one of the two refusals means anything;
    // other messages are ignored and not counted. FinishResume clears resuming_, so the messages
    // after it take the normal path.
    if (resuming_) {
        if (auto* resumed = std::get_if<Resumed>(&message); resumed && state_ == State::Handshaking) {
            FinishResume(*resumed);
        } else if (auto* error = std::get_if<Error>(&message);
                   error && state_ == State::Handshaking &&
                   (error->code == ErrorCode::ResumeRefused || error->code == ErrorCode::ResumeGap)) {
            // The seat is gone (the grace ended, or the session could not go on): the match is lost.
            spdlog::warn("relay client: the relay did not take up the session: {}", error->message);
            wire_->Drop();
            Close(DisconnectCause::ConnectionLost);
        }
        return;
    }
    // Counted before it is handled, so messages that turn out to need no action count too. A
    // Welcome is not counted, because the state is still Handshaking when it arrives.
    NoteReceived(message);
    if (auto* taken = std::get_if<Taken>(&message)) {
        // Numbers rise from front to back, so taking from the front is enough: with 4, 5 and 7
        // waiting, a Taken of 6 removes 4 and 5 and keeps 7.
        while (!unconfirmed_.empty() && unconfirmed_.front().first <= taken->last) {
            unconfirmed_.pop_front();
        }
        return;
    }
    if (auto* welcome = std::get_if<Welcome>(&message)) {
        if (state_ != State::Handshaking) {
            return;
        }
        resumeToken_ = welcome->resumeToken.value_or("");
        // A Welcome starts a new session, so both directions count from zero. This comes before
        // the ClaimSeat below, which in a resumable session is therefore message 1.
        received_ = acked_ = sent_ = 0;
        unconfirmed_.clear();
        actor_ = welcome->actor;
        stats_ = {welcome->playersInRooms, welcome->playersOnline};
        state_ = State::Ready;
        if (redirect_) {
            // Arrived at the relay of a redirect: the seat is claimed in place of the join.
            Send(ClaimSeat{redirect_->token});
            return;
        }
        // onServiceReady is not called here or after a redirect: the game was told once already,
        // and for it the client has stayed ready throughout.
        if (returning_) {
            const MessageType operation = *returning_;
            returning_.reset();
            FailJoin(operation, ErrorCode::Unavailable,
                     "the relay holding the room did not answer: search again");
            return;
        }
        if (callbacks_.onServiceReady) {
            callbacks_.onServiceReady();
        }
    } else if (auto* stats = std::get_if<Stats>(&message)) {
        stats_ = *stats;
    } else if (auto* failed = std::get_if<Failed>(&message)) {
        MessageType operation = failed->operation;
        // The game never asked for a ClaimSeat, so its refusal is reported as the failure of the
        // join that led to the redirect.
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
        // The relay's player list leaves out this client, hence the one added to the count. The
        // count is read before the list is moved into the room.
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
        // Copied because erasing ends the life of the element, while the callback and the event
        // below still need the player. The room, its count and its master are updated first, so
        // IsMasterClient() is already right inside the callback.
        PlayerInfo player = *it;
        room_->others.erase(it);
        room_->info.playerCount = static_cast<int>(room_->others.size()) + 1;
        room_->master = left->master;
        if (callbacks_.onOpponentLeft) {
            callbacks_.onOpponentLeft(player);
        }
        Dispatch({SERVICE_EVENT_LEAVE, nlohmann::json::array({player.actor}), player.actor});
    } else if (auto* away = std::get_if<PlayerAway>(&message)) {
        if (const PlayerInfo* player = OtherPlayer(away->actor); player && callbacks_.onOpponentAway) {
            callbacks_.onOpponentAway(*player, away->graceMs);
        }
    } else if (auto* back = std::get_if<PlayerBack>(&message)) {
        if (const PlayerInfo* player = OtherPlayer(back->actor); player && callbacks_.onOpponentBack) {
            callbacks_.onOpponentBack(*player);
        }
    } else if (auto* updated = std::get_if<RoomUpdated>(&message)) {
        if (room_) {
            room_->info.isOpen = updated->isOpen;
        }
    } else if (auto* event = std::get_if<Event>(&message)) {
        if (room_) {
            Dispatch({event->code, std::move(event->content), event->sender});
        }
    } else if (auto* code = std::get_if<RoomCode>(&message)) {
        if (room_ && callbacks_.onRoomCode) {
            callbacks_.onRoomCode(code->code);
        }
    } else if (std::holds_alternative<CodeExpired>(message)) {
        if (!room_) {
            return;
        }
        room_.reset();
        if (callbacks_.onCodeExpired) {
            callbacks_.onCodeExpired();
        }
    } else if (auto* error = std::get_if<Error>(&message)) {
        spdlog::warn("relay client: the server refused a message: {}", error->message);
        if (callbacks_.onServerError) {
            callbacks_.onServerError(error->code, error->message);
        }
    }
}

const PlayerInfo* RelayClient::OtherPlayer(uint32_t actor) const {
    if (!room_) {
        return nullptr;
    }
    auto it = std::find_if(room_->others.begin(), room_->others.end(),
                           [&](const PlayerInfo& p) { return p.actor == actor; });
    return it == room_->others.end() ? nullptr : &*it;
}

void RelayClient::NoteReceived(const ServerMessage& message) {
    if (state_ != State::Ready || resumeToken_.empty() || !IsNumbered(message)) {
        return;
    }
    // Acks go out at intervals and not per message: with ACK_EVERY at 8, the first follows message
    // 8 and the next message 16. After a resume at message 11, the next is due at 19.
    if (++received_ - acked_ >= ACK_EVERY) {
        acked_ = received_;
        Send(Ack{received_});
    }
}

void RelayClient::CutConnection(uint32_t offlineMs) {
    if (state_ != State::Ready || !room_ || resumeToken_.empty()) {
        return;
    }
    wire_->Vanish();
    BeginResume(offlineMs);
}

// room_, resumeToken_ and unconfirmed_ are deliberately left alone, since the resume needs them
// and the caller still sees its room. attemptEnds starts empty because it is read only after
// ContinueResume has opened a connection and set it.
void RelayClient::BeginResume(uint32_t delayMs) {
    const auto now = std::chrono::steady_clock::now();
    spdlog::info("relay client: the connection broke; taking up the session again");
    state_ = State::Disconnected;
    resuming_ = Resumption{now + std::chrono::milliseconds(std::max(settings_.resumeWindowMs, delayMs)),
                           now + std::chrono::milliseconds(delayMs),
                           {},
                           250};
}

void RelayClient::ContinueResume(std::chrono::steady_clock::time_point now) {
    if (now >= resuming_->giveUp) {
        wire_->Drop();
        // Left for Service() to report, which looks at pendingClose_ right after this call, so the
        // loss reaches the game in the same frame.
        pendingClose_ = DisconnectCause::ConnectionLost;
        resuming_.reset();
        return;
    }
    if ((state_ == State::Connecting || state_ == State::Handshaking) && now >= resuming_->attemptEnds) {
        wire_->Drop();
        state_ = State::Disconnected;
        // Due immediately, so the next test opens a new connection in this same call, without a
        // backoff.
        resuming_->nextAttempt = now;
    }
    if (state_ == State::Disconnected && now >= resuming_->nextAttempt) {
        if (wire_->Open(address_, settings_.peerTimeoutMs) == WireOpen::Started) {
            state_ = State::Connecting;
            resuming_->attemptEnds = now + std::chrono::milliseconds(RESUME_ATTEMPT_TIMEOUT_MS);
        } else {
            resuming_->nextAttempt = now + std::chrono::milliseconds(resuming_->backoffMs);
        }
    }
}

void RelayClient::FinishResume(const Resumed& resumed) {
    resuming_.reset();
    state_ = State::Ready;
    resumeToken_ = resumed.token;
    // What the relay took is never sent twice; the rest goes again, numbered from where it stopped.
    std::deque<std::pair<uint32_t, Bytes>> pending;
    // Suppose 5, 7 and a queued 0 are waiting, 6 having been an Ack, and the relay took up to 4.
    // All three are kept, sent_ becomes 4, and they go out as 5, 6 and 7. Had the relay taken 5,
    // that entry would be left out.
    for (auto& [number, bytes] : unconfirmed_) {
        if (number == 0 || number > resumed.last) {
            pending.emplace_back(0, std::move(bytes));
        }
    }
    unconfirmed_.clear();
    sent_ = resumed.last;
    // The Resume told the relay this count, so the next Ack is measured from here.
    acked_ = received_;
    spdlog::info("relay client: the session is taken up again ({} messages sent again)", pending.size());
    for (auto& [number, bytes] : pending) {
        ++sent_;
        wire_->Send(bytes);
        unconfirmed_.emplace_back(sent_, std::move(bytes));
    }
}

void RelayClient::Dispatch(const NetworkEvent& event) {
    // Receivers may add or remove receivers while being called: walk the handles known now.
    std::vector<int> handles;
    handles.reserve(receivers_.size());
    for (const auto& receiver : receivers_) {
        handles.push_back(receiver.handle);
    }
    // Each handle is looked up again just before its call, so a receiver removed earlier in this
    // walk is skipped and one added during it first hears the next event.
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
    // Set only after the message was accepted, as FollowRedirect takes it for proof that a join is
    // waiting for its answer.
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
    // The room is created without a name, whatever options.name holds; the other options apply as
    // in CreateRoom.
    net::CreateRoom room{std::nullopt,   options.maxPlayers,           options.isVisible,
                         options.isOpen, options.customRoomProperties, options.customRoomPropertiesForLobby,
                         lobby};
    if (!Send(JoinOrCreate{lobby, filters, std::move(room)})) {
        return false;
    }
    pendingJoin_ = MessageType::JoinOrCreate;
    return true;
}

bool RelayClient::CreatePrivateRoom(const Lobby& lobby, const RoomProperties& properties) {
    return CanJoin() && Send(CreatePrivate{lobby, 2, properties});
}

bool RelayClient::JoinRoomByCode(const std::string& code) {
    if (!CanJoin() || !Send(JoinByCode{code})) {
        return false;
    }
    pendingJoin_ = MessageType::JoinByCode;
    return true;
}

bool RelayClient::LeaveRoom() {
    if (!Speaking() || !room_ || !Send(net::LeaveRoom{})) {
        return false;
    }
    // Left locally without waiting for an answer; events of the room that still arrive are
    // ignored. During a resume the message is queued and goes out once the session is taken up.
    room_.reset();
    return true;
}

bool RelayClient::SetRoomOpen(bool isOpen) {
    if (!Speaking() || !room_ || !Send(net::SetRoomOpen{isOpen})) {
        return false;
    }
    // Changed at once for the caller; a later RoomUpdated from the server overwrites it.
    room_->info.isOpen = isOpen;
    return true;
}

std::optional<RoomInfo> RelayClient::CurrentRoom() const {
    if (!room_) {
        return std::nullopt;
    }
    return room_->info;
}

// The reference is into the current room, or to an empty list kept for this purpose. Copy it if it
// must outlast a later Service() or LeaveRoom().
const std::vector<PlayerInfo>& RelayClient::OtherPlayers() const {
    return room_ ? room_->others : noPlayers_;
}

bool RelayClient::RaiseEvent(uint8_t code, const nlohmann::json& content) {
    // Checked here rather than by decoding the encoded message: events are the one frequent message.
    if (!Speaking() || !room_ || code > LAST_GAME_EVENT_CODE || !IsValidContent(content)) {
        return false;
    }
    // The flag makes Send check only the encoded size. The event is not dispatched to this
    // client's own receivers.
    return Send(net::RaiseEvent{code, content}, true);
}

int RelayClient::AddEventReceiver(std::function<void(const NetworkEvent&)> receiver) {
    // Handles count up from 1 and are not given out again after removal, so a stale handle does
    // not match a newer receiver and removing it has no effect.
    int handle = nextReceiver_++;
    receivers_.push_back({handle, std::move(receiver)});
    return handle;
}

void RelayClient::RemoveEventReceiver(int handle) {
    std::erase_if(receivers_, [&](const Receiver& r) { return r.handle == handle; });
}

}  // namespace net
