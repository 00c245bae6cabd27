// The client layer's sessions: a player in a room whose connection breaks without a goodbye keeps its
// actor, its seat and its place in the room's order for the grace window, its messages held, until it
// resumes on a new connection with its token or the grace ends and the room hears it left.
#include <spdlog/spdlog.h>

#include "relay/Clients.h"

namespace relay {
namespace {

// A Taken goes out after this many messages of a client, so what it keeps for a resend stays short.
constexpr uint32_t TAKEN_EVERY = 8;

std::string HostOf(const std::string& address) {
    return address.substr(0, address.rfind(':'));
}

}  // namespace

ActorId Clients::ActorOf(ConnectionId connection) const {
    const auto it = links_.find(connection);
    return it == links_.end() ? connection : it->second;
}

void Clients::NoteTaken(Client& client) {
    Session& session = client.session;
    ++session.taken;
    if (!session.secret.empty() && session.taken - session.takenTold >= TAKEN_EVERY) {
        session.takenTold = session.taken;
        transport_.Send(client.connection, net::Taken{session.taken});
    }
}

void Clients::OpenSession(Client& client) {
    if (options_.resumeGraceMs > 0) {
        client.session.secret = NewSessionSecret();
    }
}

bool Clients::MayHold(const Client& client) const {
    return options_.resumeGraceMs > 0 && client.ready && !client.kicked && !client.room.empty() &&
           !client.session.secret.empty() && !client.session.overflowed;
}

bool Clients::Number(Client& client, const std::shared_ptr<const net::ServerMessage>& message) {
    Session& session = client.session;
    const bool wasOverflowed = session.overflowed;
    session.Hold(message, options_.maxHeldMessages);
    if (session.overflowed && !wasOverflowed) {
        overflowed_.push_back(client.actor);  // ended in the next pass, not inside a send to its room
    }
    return !session.away;
}

void Clients::HoldSession(Client& client) {
    const auto now = Clock::now();
    Session& session = client.session;
    session.away = true;
    session.graceEnd = now + std::chrono::milliseconds(options_.resumeGraceMs);
    graceDeadlines_.emplace_back(client.actor, session.graceEnd);
    ++counters_.sessionsHeld;
    spdlog::debug("relay: client #{} keeps its seat for {} ms to come back", client.actor,
                  options_.resumeGraceMs);
    if (const Room* room = lobby_.Find(client.room)) {
        SendToMembers(*room, client.actor, net::PlayerAway{client.actor, options_.resumeGraceMs});
    }
}

void Clients::HandleResume(ConnectionId connection, Client& fresh, const net::Resume& resume) {
    if (fresh.ready) {
        Refuse(fresh, net::ErrorCode::NotReady, "Resume on a connection already welcomed", true);
        return;
    }
    const auto token = ParseToken(resume.token);
    Client* found = token ? Find(token->actor) : nullptr;
    // Judged by the secret alone, compared in constant time; a guess earns a strike, so a connection
    // tries a few at most before it is closed.
    if (found == nullptr || found == &fresh || !found->ready || found->kicked ||
        found->session.secret.empty() || found->session.overflowed ||
        !SameSecret(found->session.secret, token->secret)) {
        Refuse(fresh, net::ErrorCode::ResumeRefused, "no session has that token: wrong, used or expired",
               true);
        return;
    }
    Client& client = *found;
    Session& session = client.session;
    if (!session.CanResumeAfter(resume.last)) {
        Refuse(fresh, net::ErrorCode::ResumeGap, "the session no longer holds what that resume needs", false);
        return;
    }
    const bool wasAway = session.away;
    if (!wasAway) {
        // The old connection has not been seen to break yet (its peer time-out runs): the new one wins.
        transport_.Drop(client.connection, net::DisconnectReason::Unknown);
        links_.erase(client.connection);
    }
    // The session stands on the new connection's address from now on; that one is counted already.
    if (auto it = perHost_.find(HostOf(client.address)); it != perHost_.end() && --it->second == 0) {
        perHost_.erase(it);
    }
    client.address = fresh.address;
    const ActorId actor = client.actor;
    clients_.erase(fresh.actor);  // `fresh` is gone from here on
    client.connection = connection;
    links_[connection] = actor;
    session.away = false;
    session.secret = NewSessionSecret();  // the token presented is spent
    session.Acknowledged(resume.last);
    ++counters_.resumes;
    spdlog::debug("relay: client #{} resumed its session ({} messages to send again)", actor,
                  session.held.size());
    transport_.Send(connection, net::Resumed{session.taken, TokenOf(actor, session.secret)});
    session.takenTold = session.taken;
    for (const auto& [number, message] : session.held) {
        transport_.Send(connection, *message);
    }
    if (wasAway) {
        if (const Room* room = lobby_.Find(client.room)) {
            SendToMembers(*room, actor, net::PlayerBack{actor});
        }
    }
}

void Clients::CheckSessions(Clock::time_point now) {
    std::vector<ActorId> ending;
    ending.swap(overflowed_);
    while (!graceDeadlines_.empty() && graceDeadlines_.front().second <= now) {
        ending.push_back(graceDeadlines_.front().first);
        graceDeadlines_.pop_front();
    }
    for (ActorId actor : ending) {
        Client* client = Find(actor);
        // An entry may stand for a session that came back since, on time or past a later break.
        if (client == nullptr || !client->session.away ||
            (!client->session.overflowed && client->session.graceEnd > now)) {
            continue;
        }
        ++counters_.sessionsExpired;
        spdlog::debug(
            "relay: client #{} did not come back {}", actor,
            client->session.overflowed ? "before its held messages overflowed" : "within its grace");
        GiveBackSeat(*client);
        Forget(actor);
    }
}

}  // namespace relay
