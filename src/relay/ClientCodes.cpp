// Private rooms in the client layer: creating one under a code, joining by code within the tries of the
// client and of its address, and freeing codes nobody used in time. A code is a key to a room: it goes
// to its creator and nowhere else, never into the log.
#include <spdlog/spdlog.h>

#include "relay/Clients.h"

namespace relay {
namespace {

using net::ErrorCode;

// An address's tries are forgotten once it has not tried for this long: its bucket is full again.
constexpr auto ADDRESS_TRIES_KEPT = std::chrono::seconds(60);

}  // namespace

void Clients::HandleCreatePrivate(Client& client, const net::CreatePrivate& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::CreatePrivate, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    auto result = lobby_.CreatePrivate(client.actor, client.gameVersion, request);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: private room creation by #{} refused: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::CreatePrivate, refusal->code, refusal->message});
        return;
    }
    const Room& room = *std::get<const Room*>(result);
    ++counters_.roomsCreated;
    spdlog::debug("relay: #{} created private room '{}'", client.actor, room.name);
    EnterRoom(client, room);
    Send(client, net::RoomCode{room.code});
    codeDeadlines_.push_back(
        {client.actor, room.name, Clock::now() + std::chrono::milliseconds(options_.codeTtlMs)});
}

bool Clients::TakeCodeTry(Client& client, Clock::time_point now) {
    if (!client.codeTries) {
        client.codeTries.emplace(options_.codeTriesPerMinute, options_.codeTriesPerMinute / 60.0, now);
    }
    const std::string host = client.address.substr(0, client.address.rfind(':'));
    auto [it, added] = codeTriesPerHost_.try_emplace(
        host, AddressTries{CreditBucket(options_.codeTriesPerAddressPerMinute,
                                        options_.codeTriesPerAddressPerMinute / 60.0, now),
                           now});
    it->second.lastTry = now;
    // Both are spent only when both have a try left, so a client over its own limit does not use up
    // its neighbours' tries.
    CreditBucket ownCopy = *client.codeTries;
    if (!ownCopy.Take(now) || !it->second.bucket.Take(now)) {
        ++counters_.refusedMessages;
        Send(client, net::Failed{net::MessageType::JoinByCode, ErrorCode::TooManyGuesses,
                                 "too many codes tried: wait a minute"});
        return false;
    }
    *client.codeTries = ownCopy;
    return true;
}

void Clients::JoinCode(Client& client, const net::JoinByCode& request) {
    if (!client.room.empty()) {
        Send(client,
             net::Failed{net::MessageType::JoinByCode, ErrorCode::AlreadyInRoom, "already in a room"});
        return;
    }
    if (!TakeCodeTry(client, Clock::now())) {
        return;
    }
    auto result = lobby_.JoinByCode(client.actor, client.gameVersion, request.code);
    if (auto* refusal = std::get_if<Refusal>(&result)) {
        spdlog::debug("relay: join by code of #{} refused: {}", client.actor, refusal->message);
        Send(client, net::Failed{net::MessageType::JoinByCode, refusal->code, refusal->message});
        if (refusal->code == ErrorCode::UnknownCode) {
            // A wrong code is a guess: a few mistypes are fine, a search of the code space is not.
            ++client.strikes;
            if (client.strikes >= options_.maxStrikes) {
                Kick(client, net::DisconnectReason::Kicked, "too many wrong room codes");
            }
        }
        return;
    }
    if (auto* redirect = std::get_if<net::Redirect>(&result)) {
        SendAway(client, *redirect);
        return;
    }
    const Room& room = *std::get<const Room*>(result);
    spdlog::debug("relay: #{} joined private room '{}' ({}/{})", client.actor, room.name, room.members.size(),
                  room.maxPlayers);
    EnterRoom(client, room);
    SendToMembers(room, client.actor, net::PlayerEntered{InfoOf(client)});
}

void Clients::CheckCodes(Clock::time_point now) {
    while (!codeDeadlines_.empty() && codeDeadlines_.front().at <= now) {
        const CodeDeadline deadline = std::move(codeDeadlines_.front());
        codeDeadlines_.pop_front();
        Client* creator = Find(deadline.creator);
        const Room* room = lobby_.Find(deadline.room);
        if (creator == nullptr || creator->kicked || creator->room != deadline.room || room == nullptr ||
            room->members.size() > 1) {
            continue;  // gone already, or someone came: the code lives as long as the room
        }
        spdlog::debug("relay: the code of private room '{}' ran out unused", deadline.room);
        LeaveRoom(*creator);  // the room, alone, is removed, and its code with it
        Send(*creator, net::CodeExpired{});
    }
    for (auto it = codeTriesPerHost_.begin(); it != codeTriesPerHost_.end();) {
        it = now - it->second.lastTry >= ADDRESS_TRIES_KEPT ? codeTriesPerHost_.erase(it) : std::next(it);
    }
}

}  // namespace relay
