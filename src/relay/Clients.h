// The relay's per-client state and message handling: Hello, rate limits and strikes, the join queue and
// its matchmaking budget, rooms, relayed events and statistics. It acts on the lobby and reaches the
// clients through a transport, whichever it is: nothing here knows of sockets.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "net/Protocol.h"
#include "relay/CreditBucket.h"
#include "relay/Lobby.h"
#include "relay/LogLimiter.h"
#include "relay/ServerCounters.h"
#include "relay/ServerOptions.h"
#include "relay/Session.h"
#include "relay/Transport.h"

namespace relay {

class Clients : public TransportEvents {
  public:
    using Clock = std::chrono::steady_clock;

    // Keeps references to all four; `options` gives the limits, `counters` what is seen.
    Clients(const ServerOptions& options, Transport& transport, Lobby& lobby, ServerCounters& counters);

    // Starts the clocks of statistics and summaries.
    void Begin(Clock::time_point now);
    // How long the transport may wait for traffic in the next pass: less while joins or a round of
    // statistics are under way.
    uint32_t Wait(uint32_t timeoutMs) const;
    // The transport starts reading, and finished reading: a long gap between passes is a stall of the
    // server's own, whose backlog is not held against the clients' rates.
    void NoteReadStart(Clock::time_point start);
    void NoteReadEnd(Clock::time_point end) { lastServiceEnd_ = end; }
    // The work of a pass after reading: queued joins, Hello deadlines, the summary, statistics.
    void Tick();

    size_t Count() const { return clients_.size(); }
    // Calls visit(connection, inRoom) for each client that said Hello and is connected.
    template <class Visit>
    void ForEachPlayer(Visit visit) const {
        for (const auto& [actor, client] : clients_) {
            if (client.ready && !client.session.away) {
                visit(client.connection, !client.room.empty());
            }
        }
    }
    // Sessions whose connection broke, kept for their return.
    size_t HeldSessions() const {
        size_t held = 0;
        for (const auto& [actor, client] : clients_) {
            held += client.session.away;
        }
        return held;
    }
    // Joins waiting for a matchmaking pass.
    size_t QueuedJoins() const { return joins_.size(); }

    void OnConnected(ConnectionId connection, const std::string& address) override;
    void OnMessage(ConnectionId connection, std::span<const uint8_t> bytes, bool wellFramed) override;
    void OnDisconnected(ConnectionId connection, bool graceful) override;

  private:
    struct Client {
        Client(ActorId actor, std::string address, CreditBucket credits, Clock::time_point now)
            : actor(actor),
              connection(actor),
              address(std::move(address)),
              credits(credits),
              floodWindowStart(now) {}

        ActorId actor = 0;            // its first connection's number
        ConnectionId connection = 0;  // the connection it speaks on now (another after a Resume)
        std::string address;
        CreditBucket credits;
        bool ready = false;
        bool kicked = false;
        std::string gameVersion;
        std::string nickname;
        net::PlayerProperties properties;
        std::string room;  // empty outside a room
        uint32_t strikes = 0;
        uint32_t loggedRefusals = 0;
        Clock::time_point floodWindowStart;
        uint32_t refusedInWindow = 0;  // messages refused for lack of credit since floodWindowStart
        net::Stats lastStats;
        Clock::time_point idleSince;  // when it was welcomed or last left a room
        // The seat another relay keeps for it since its last Redirect, given back at its next join.
        std::string keptSeat;      // its token; empty: none
        bool joinPending = false;  // its join waits for the matchmaking of a pass
        // What it sent after that join, handled after it; a vector, as an empty deque still allocates.
        std::vector<net::ClientMessage> deferred;
        Session session;
        std::optional<CreditBucket> codeTries;  // its joins by code, from the first one
    };
    // A join waiting for its pass: a claim of a kept seat counts as one (it asks the lobby too), and so
    // does a join by code.
    using JoinRequest = std::variant<net::JoinRandom, net::JoinOrCreate, net::ClaimSeat, net::JoinByCode>;
    // When a private room's code runs out unless someone has joined by then.
    struct CodeDeadline {
        ActorId creator = 0;
        std::string room;
        Clock::time_point at;
    };
    // The joins by code of one address, kept past its clients' connections.
    struct AddressTries {
        CreditBucket bucket;
        Clock::time_point lastTry;
    };
    struct PendingJoin {
        ActorId actor = 0;
        JoinRequest request;
    };

    // Removes a client that is gone: leaves its room, updates the counts.
    void Forget(ActorId actor);
    void Handle(Client& client, net::ClientMessage message);
    void HandleHello(Client& client, net::Hello hello);
    // Runs queued joins until the pass's matchmaking budget is spent (at least one per pass), so relaying
    // events never waits behind more than that.
    void RunMatchmaking();
    void Join(Client& client, const net::JoinRandom& request);
    void HandleCreateRoom(Client& client, const net::CreateRoom& request);
    // Queues a join (JoinRandom, JoinOrCreate or ClaimSeat) for the matchmaking pass.
    void QueueJoin(Client& client, JoinRequest request);
    void JoinOrCreate(Client& client, const net::JoinOrCreate& request);
    void Claim(Client& client, const net::ClaimSeat& request);
    // Sends the client to the relay of the cluster that holds the room its join found.
    void SendAway(Client& client, const net::Redirect& redirect);
    // Private rooms (ClientCodes.cpp).
    void HandleCreatePrivate(Client& client, const net::CreatePrivate& request);
    void JoinCode(Client& client, const net::JoinByCode& request);
    // Spends a try of the client's and of its address's; false (and a Failed sent) when either is out.
    bool TakeCodeTry(Client& client, Clock::time_point now);
    // Frees the codes nobody used in time, taking their creators out of their rooms; forgets addresses
    // whose tries have long been refilled.
    void CheckCodes(Clock::time_point now);
    void HandleSetRoomOpen(Client& client, const net::SetRoomOpen& request);
    void HandleRaiseEvent(Client& client, net::RaiseEvent request);
    void EnterRoom(Client& client, const Room& room);
    void LeaveRoom(Client& client);
    void Refuse(Client& client, net::ErrorCode code, const std::string& message, bool strike);
    void Kick(Client& client, net::DisconnectReason reason, const std::string& why);
    // Sends the changed counts to the next few clients of the current round; false when the round is done.
    bool SendStats();

    // The guards against cheap resource attacks (ClientLimits.cpp).
    // Drops connections that have not said Hello within their deadline.
    void CheckHellos(Clock::time_point now);
    // Disconnects welcomed clients that have been in no room for the idle limit.
    void CheckIdle(Clock::time_point now);
    // Starts the idle clock of a client outside a room.
    void StartIdle(Client& client, Clock::time_point now);
    // Whether a connection from the address may take a slot now: the last reserved slots are kept for
    // addresses holding few.
    bool SlotFor(const std::string& host) const;
    // The seat another relay keeps for the client goes back to its room, if there is one.
    void GiveBackSeat(Client& client);
    // The client was redirected and joins here again instead of following.
    void RefuseAfterRedirect(Client& client, net::MessageType operation);
    // Sessions that outlive a broken connection (ClientSessions.cpp).
    // The actor whose session speaks on the connection.
    ActorId ActorOf(ConnectionId connection) const;
    // Counts a message taken from a welcomed client, telling it now and then how many were.
    void NoteTaken(Client& client);
    // Gives a welcomed client the secret of its Resume.
    void OpenSession(Client& client);
    // Whether a client whose connection broke keeps its session for a while.
    bool MayHold(const Client& client) const;
    // The connection broke: the session waits for a Resume, the room is told the player is away.
    void HoldSession(Client& client);
    // A new connection takes up the session its token names, or is refused.
    void HandleResume(ConnectionId connection, Client& fresh, const net::Resume& resume);
    // Ends the held sessions whose grace is over or whose queue overflowed, as departures.
    void CheckSessions(Clock::time_point now);
    // Numbers a message for the session; false when it is away and holds it instead of sending.
    bool Number(Client& client, const std::shared_ptr<const net::ServerMessage>& message);
    // At info level, a line of what happened since the last one.
    void LogSummary(Clock::time_point now);

    void Send(Client& client, const net::ServerMessage& message);
    void SendToMembers(const Room& room, ActorId except, const net::ServerMessage& message);
    Client* Find(ActorId actor);
    net::PlayerInfo InfoOf(const Client& client) const;

    const ServerOptions& options_;
    Transport& transport_;
    Lobby& lobby_;
    ServerCounters& counters_;
    std::unordered_map<ActorId, Client> clients_;
    Clock::time_point nextStats_;
    bool statsRound_ = false;  // a round of statistics is under way
    size_t statsBucket_ = 0;   // the round resumes at this bucket of clients_
    size_t statsBuckets_ = 0;  // clients_'s bucket count when the round started or last restarted

    std::deque<PendingJoin> joins_;                                     // at most one per client
    std::deque<std::pair<ActorId, Clock::time_point>> helloDeadlines_;  // in connection order
    std::deque<std::pair<ActorId, Clock::time_point>> idleDeadlines_;   // in the order they were set
    std::unordered_map<std::string, uint32_t> perHost_;                 // clients by IPv4 address
    std::unordered_map<ConnectionId, ActorId> links_;  // connections that took up another's session
    std::deque<std::pair<ActorId, Clock::time_point>> graceDeadlines_;  // of held sessions, in order
    std::vector<ActorId> overflowed_;                                   // held sessions to end
    std::deque<CodeDeadline> codeDeadlines_;                            // in the order they were set
    std::unordered_map<std::string, AddressTries> codeTriesPerHost_;    // by IPv4 address
    std::vector<ActorId> receivers_;                                    // reused by SendToMembers
    Clock::time_point nextGuardCheck_;
    Clock::time_point lastServiceEnd_;
    Clock::time_point messageArrived_;  // of the message being handled, for the relay hop's histogram
    Clock::duration stallAllowance_{};  // how far the clients' buckets may exceed their capacity
    Clock::time_point stallAllowanceUntil_;
    Clock::time_point nextSummary_;
    ServerCounters summarized_;  // the counters at the last summary
    LogLimiter rateLog_{20};
    LogLimiter refusalLog_{20};
    LogLimiter kickLog_{20};
    LogLimiter guardLog_{20};
};

}  // namespace relay
