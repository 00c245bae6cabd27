// The cluster's lobby: this process's rooms here, the shared lobby in Redis through the lobby script.
#include "relay/RedisLobby.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "net/RelaySettings.h"
#include "net/RoomCode.h"
#include "relay/Filter.h"

namespace relay {
namespace {

using nlohmann::json;

// How often a lost Redis is tried again. One that refuses at once is tried every half second; one that
// hangs (accepts, then answers nothing) holds the relay's loop for the call's time-out at each try, so its
// tries are spaced out, up to the longest interval.
constexpr auto RECONNECT_INTERVAL = std::chrono::milliseconds(500);
constexpr auto LONGEST_RECONNECT_INTERVAL = std::chrono::milliseconds(4000);

Refusal Unavailable() {
    return Refusal{net::ErrorCode::Unavailable, "matchmaking is unavailable for the moment: try again later"};
}

// 128 bits from the system's random source: a token must not be guessed from the ones seen before.
std::string RandomHex(size_t bytes) {
    // Each draw is printed as eight hex digits, zero-padded so that a small number keeps its
    // width. RandomHex(16) makes four draws and gives 32 digits; a size that is no multiple of
    // four, such as 6, draws 16 digits and is cut to 12.
    std::random_device device;
    std::string text;
    for (size_t i = 0; i < bytes; i += 4) {
        text += fmt::format("{:08x}", device());
    }
    return text.substr(0, bytes * 2);
}

// The filter as the script takes it: null for none, else its tree and the range an index can answer.
std::variant<json, Refusal> FilterJson(const std::optional<std::string>& text,
                                       std::vector<std::string>* names) {
    // An empty text counts as no filter, so both cases reach the script as null and neither is
    // refused as invalid.
    if (!text || text->empty()) {
        return json();
    }
    auto parsed = Filter::Parse(*text, net::MAX_FILTER_BYTES);
    if (auto* error = std::get_if<Filter::Error>(&parsed)) {
        return Refusal{net::ErrorCode::InvalidFilter, fmt::format("invalid filter: {}", error->message)};
    }
    const Filter& filter = std::get<Filter>(parsed);
    json f{{"tree", filter.Tree()}, {"only", filter.IsOnlyRange()}};
    if (const auto& range = filter.RequiredRange()) {
        f["range"] = json::array({range->name, range->low, range->high});
    }
    // JoinRandom asks for the property names to send beside its one filter; JoinOrCreate passes
    // null, as its query has no such field.
    if (names != nullptr) {
        names->assign(filter.Names().begin(), filter.Names().end());
    }
    return f;
}

json PropertiesJson(const Properties& properties) {
    // Starts from an empty object so that a room without properties is sent as {} and not as null.
    json map = json::object();
    for (const auto& entry : properties) {
        // The visit stores whichever alternative the property holds under its own JSON type, so a
        // number stays a number and a string a string.
        std::visit([&](const auto& v) { map[entry.first] = v; }, entry.second);
    }
    return map;
}

}  // namespace

// A seed of 0 means one drawn from the system; any other makes random_ repeatable, though
// processId_ and the tokens still differ from run to run. An address that does not parse becomes a
// default Endpoint here, without an exception.
RedisLobby::RedisLobby(const ClusterOptions& options, uint32_t maxRooms, uint64_t seed)
    : options_(options),
      maxRooms_(maxRooms),
      random_(seed != 0 ? seed : std::random_device{}()),
      processId_(RandomHex(8)),
      redis_(net::ParseServerAddress(options.redis).value_or(net::Endpoint{}).host,
             net::ParseServerAddress(options.redis).value_or(net::Endpoint{}).port,
             std::chrono::milliseconds(options.redisTimeoutMs), options.redisPassword) {}

bool RedisLobby::Start(const std::string& host, uint16_t port, uint16_t webPort) {
    // Set before the first Beat, which sends it. Another process gets this text back in a redirect
    // answer, and Outcome there requires a string host and unsigned port and web.
    info_ = json{{"host", host}, {"port", port}, {"web", webPort}}.dump();
    // Set even when the connect below fails: Tick does nothing until it is true, and Tick is what
    // tries again.
    started_ = true;
    const auto now = Clock::now();
    if (!redis_.Connect()) {
        spdlog::warn("relay: the cluster's Redis at {} cannot be reached ({}); matchmaking waits for it",
                     options_.redis, redis_.LastError());
        nextConnect_ = now + RECONNECT_INTERVAL;
        return false;
    }
    return Beat(now);
}

// One call either reconnects or beats when due. A connection can be up while published_ is false,
// after an error reply to a beat; the next due beat then publishes again.
void RedisLobby::Tick(Clock::time_point now) {
    if (!started_) {
        return;
    }
    if (!redis_.Connected()) {
        if (now < nextConnect_) {
            return;
        }
        const bool connected = redis_.Connect();
        // A try that took at least half the time-out counts as hung, whether or not it connected:
        // with a time-out of 200 ms, from 100 ms on. The time is measured from the caller's now.
        const bool hung = Clock::now() - now >= std::chrono::milliseconds(options_.redisTimeoutMs / 2);
        // Tries that hang one after another wait 1000, 2000, 4000 and then 4000 ms again; a single
        // quick answer or refusal sets the wait back to 500.
        reconnectInterval_ =
            !hung ? RECONNECT_INTERVAL
                  : std::min<Clock::duration>(2 * reconnectInterval_, LONGEST_RECONNECT_INTERVAL);
        // Reads the clock again because Connect may have used up its time-out; counted from the
        // old now, part of the wait would already be over.
        nextConnect_ = Clock::now() + reconnectInterval_;
        if (!connected) {
            return;
        }
        spdlog::info("relay: the cluster's Redis answers again; putting this process's {} rooms back",
                     rooms_.size());
        // published_ is still false here, so a beat that succeeds goes on to Publish. One that
        // fails calls Lost, which sets the next try.
        Beat(now);
        return;
    }
    if (now >= nextBeat_) {
        Beat(now);
    }
}

// Clearing published_ makes Available false even if the connection itself is still up. The warning
// is tied to the change from published, so repeated failures do not fill the log.
void RedisLobby::Lost() {
    if (published_) {
        spdlog::warn("relay: lost the cluster's Redis ({}); rooms go on, matchmaking is unavailable",
                     redis_.LastError());
    }
    published_ = false;
    nextConnect_ = Clock::now() + reconnectInterval_;
}

// Calls the script directly and not through Run, which refuses while published_ is false and so
// could never bring the lobby back.
bool RedisLobby::Beat(Clock::time_point now) {
    // Set before the script runs, so a failed beat is not repeated at the next tick. A
    // time-to-live of 10000 ms gives a beat every 2500 ms; one below 4 would divide to 0 and is
    // raised to 1.
    nextBeat_ = now + std::chrono::milliseconds(std::max<uint32_t>(options_.heartbeatTtlMs / 4, 1));
    json stats = json::object();
    for (const auto& [version, counts] : counts_.All()) {
        stats[version] = json::array({counts.playersInRooms, counts.playersOnline});
    }
    auto reply = redis_.RunScript(
        {"beat", prefix_, processId_, info_, std::to_string(options_.heartbeatTtlMs), stats.dump()});
    // An error reply counts as a loss just like no reply: without a good heartbeat this process
    // must not go on matchmaking.
    if (!reply || reply->type != RedisReply::Type::Array || reply->items.size() != 3) {
        if (reply) {
            spdlog::error("relay: the lobby's heartbeat failed: {}", reply->text);
        }
        Lost();
        return false;
    }
    // Cleared only after a good reply, so during an outage StatsFor keeps the last known counts.
    // The whole map is replaced, which drops versions the other processes no longer report.
    others_.clear();
    // With exceptions off, bad JSON gives a discarded value that is no object, and others_ simply
    // stays empty.
    const json totals = json::parse(reply->items[1].text, nullptr, false);
    if (totals.is_object()) {
        for (const auto& [version, counts] : totals.items()) {
            // What Redis holds is checked like any outside input: a bad entry is left out, never thrown on.
            if (counts.is_array() && counts.size() == 2 && counts[0].is_number_unsigned() &&
                counts[1].is_number_unsigned()) {
                others_[version] = {counts[0].get<uint32_t>(), counts[1].get<uint32_t>()};
            }
        }
    }
    // A first item of 0 makes this process send its rooms again even though it took them for
    // published; the second condition covers the first beat and the one after a loss.
    if (reply->items[0].integer == 0 || !published_) {
        return Publish();
    }
    return true;
}

// Rooms change here while Redis is away and those updates are dropped, so the full list is sent,
// with the member counts and flags as they are now.
bool RedisLobby::Publish() {
    json rooms = json::array();
    for (const auto& [name, room] : rooms_) {
        rooms.push_back(json{{"name", name},
                             {"lobby", LobbyKey(room->gameVersion, room->lobby)},
                             {"max", room->maxPlayers},
                             {"n", room->members.size()},
                             {"open", room->isOpen ? 1 : 0},
                             {"vis", room->isVisible ? 1 : 0},
                             {"props", PropertiesJson(room->lobbyProperties)},
                             {"names", room->lobbyPropertyNames}});
        // Code and version go along for rooms made by CreatePrivate, so that JoinByCode, which
        // searches by both, can find them after a rebuild.
        if (!room->code.empty()) {
            rooms.back()["code"] = room->code;
            rooms.back()["ver"] = room->gameVersion;
        }
    }
    auto reply = redis_.RunScript({"publish", prefix_, processId_, rooms.dump()});
    if (!reply || reply->type != RedisReply::Type::Array) {
        Lost();
        return false;
    }
    // A room listed here stays in rooms_ and its members play on; the publish as a whole still
    // counts as done.
    for (const auto& taken : reply->items) {
        spdlog::warn("relay: room '{}' is named by another process now; it stays out of the lobby",
                     taken.text);
    }
    if (!published_) {
        spdlog::info("relay: in the cluster's lobby as {} with {} rooms", processId_, rooms_.size());
    }
    // The one place that sets this true, and so the point from which Run and Update send anything.
    published_ = true;
    return true;
}

std::variant<RedisLobby::Answer, Refusal> RedisLobby::Run(const std::string& op,
                                                          std::vector<std::string> args) {
    if (!Available()) {
        return Unavailable();
    }
    // The script takes op, prefix and process first, in this order; the caller's own arguments
    // follow.
    args.insert(args.begin(), {op, prefix_, processId_});
    auto reply = redis_.RunScript(args);
    // No reply means the connection is closed, so the whole lobby is marked lost. An error reply
    // below refuses this one call and leaves matchmaking on.
    if (!reply) {
        Lost();
        return Unavailable();
    }
    if (reply->type != RedisReply::Type::Array || reply->items.empty()) {
        spdlog::error("relay: the lobby script failed on '{}': {}", op, reply->text);
        return Unavailable();
    }
    // The order matters: braces are evaluated left to right, so the first word is copied out
    // before the reply is moved from.
    Answer answer{reply->items[0].text, std::move(*reply)};
    // A refusal decided by the script has the form refused, error code, message, and is turned
    // into a Refusal here for every caller. Other words are left for the caller to judge.
    if (answer.word == "refused" && answer.reply.items.size() == 3) {
        return Refusal{static_cast<net::ErrorCode>(answer.reply.items[1].integer),
                       answer.reply.items[2].text};
    }
    return answer;
}

// Reports nothing to the caller, because the change in rooms_ stands whatever Redis says. A lost
// update is made good by the next Publish, which sends the state as it is.
void RedisLobby::Update(const std::string& op, std::vector<std::string> args) {
    if (!Available()) {
        return;  // the rooms are published whole once Redis is back
    }
    args.insert(args.begin(), {op, prefix_, processId_});
    auto reply = redis_.RunScript(args);
    if (!reply) {
        Lost();
    } else if (reply->type == RedisReply::Type::Error) {
        spdlog::error("relay: the lobby script failed on '{}': {}", op, reply->text);
    }
}

std::string RedisLobby::LobbyKey(const std::string& gameVersion, const net::Lobby& lobby) const {
    // For type 0, version 1.2 and name duel this gives tt:lobby:0:3:1.24:duel: where the 3 tells
    // that the version ends before the 4, the length of the name.
    return fmt::format("{}lobby:{}:{}:{}{}:{}:", prefix_, static_cast<int>(lobby.type), gameVersion.size(),
                       gameVersion, lobby.name.size(), lobby.name);
}

json RedisLobby::RoomJson(const net::CreateRoom& request) const {
    // The first eight digits of the process id and the running number go with each request. The
    // number moves on in MakeRoom alone, so a refused request or a taken code sends the same one
    // again. The full flag matters to JoinOrCreate, which does not check maxRooms_ itself because
    // it may still join an existing room.
    json room{{"prefix", processId_.substr(0, 8) + "-"},
              {"seq", nextRoomNumber_},
              {"max", request.maxPlayers},
              {"open", request.isOpen ? 1 : 0},
              {"vis", request.isVisible ? 1 : 0},
              {"props", PropertiesJson(LobbyVisible(request))},
              {"names", request.lobbyProperties},
              {"full", rooms_.size() >= maxRooms_}};
    if (request.name) {
        room["name"] = *request.name;
    }
    return room;
}

// Called once the script has answered created, with the name from that answer. The returned
// pointer stays good while other rooms come and go, since the map owns each Room through a
// unique_ptr.
Room* RedisLobby::MakeRoom(const std::string& name, ActorId creator, const std::string& gameVersion,
                           const net::CreateRoom& request) {
    ++nextRoomNumber_;
    auto room = NewRoom(name, creator, gameVersion, request);
    // Counts the creator; Seat does the same for later members, and Leave takes one off for each.
    counts_.Entered(gameVersion);
    Room* made = room.get();
    rooms_.insert_or_assign(name, std::move(room));
    return made;
}

// Checks no limit and tells Redis nothing: it runs after a joined or claimed answer. A caller that
// cannot seat the client sends release instead.
void RedisLobby::Seat(ActorId client, Room& room) {
    room.members.push_back(client);
    counts_.Entered(room.gameVersion);
}

std::variant<const Room*, Refusal> RedisLobby::Create(ActorId creator, const std::string& gameVersion,
                                                      const net::CreateRoom& request) {
    // Checked before the script runs, so a full process leaves no room entry in Redis that it
    // would not hold.
    if (rooms_.size() >= maxRooms_) {
        return Refusal{net::ErrorCode::RoomLimitReached,
                       fmt::format("the server holds its maximum of {} rooms", maxRooms_)};
    }
    json q{{"lobby", LobbyKey(gameVersion, request.lobby)}, {"room", RoomJson(request)}};
    auto run = Run("create", {q.dump()});
    if (auto* refusal = std::get_if<Refusal>(&run)) {
        return *refusal;
    }
    const Answer& answer = std::get<Answer>(run);
    if (answer.word != "created" || answer.reply.items.size() < 2) {
        return Unavailable();
    }
    // The name comes from the answer and not from the request, which may have none.
    return MakeRoom(answer.reply.items[1].text, creator, gameVersion, request);
}

std::variant<Placement, net::Redirect, Refusal> RedisLobby::Outcome(ActorId client,
                                                                    const std::string& gameVersion,
                                                                    const net::CreateRoom& room,
                                                                    const Answer& answer,
                                                                    const std::string& token) {
    const std::string name = answer.reply.items.size() >= 2 ? answer.reply.items[1].text : "";
    if (answer.word == "created") {
        return Placement{MakeRoom(name, client, gameVersion, room), true};
    }
    if (answer.word == "redirect" && answer.reply.items.size() == 3) {
        const json info = json::parse(answer.reply.items[2].text, nullptr, false);
        // The object test must come first, as value() throws on anything else. A missing key
        // yields null and fails its type test, so a partial address ends as Unavailable.
        if (info.is_object() && info.value("host", json()).is_string() &&
            info.value("port", json()).is_number_unsigned() &&
            info.value("web", json()).is_number_unsigned()) {
            // The client takes this token to the other process, where ClaimSeat trades it for the
            // seat.
            return net::Redirect{info["host"].get<std::string>(), info["port"].get<uint16_t>(),
                                 info["web"].get<uint16_t>(), token};
        }
        return Unavailable();  // the owner's heartbeat ended between the pick and now
    }
    if (answer.word == "joined") {
        auto it = rooms_.find(name);
        if (it != rooms_.end()) {
            Seat(client, *it->second);
            return Placement{it->second.get(), false};
        }
        // The script counted a seat in a room that is not held here, so the seat is released
        // before the client is refused.
        Update("release", {name});
    }
    return Unavailable();
}

std::variant<const Room*, net::Redirect, Refusal> RedisLobby::Joined(ActorId client,
                                                                     const std::string& gameVersion,
                                                                     const std::variant<Answer, Refusal>& run,
                                                                     const std::string& token) {
    if (const auto* refusal = std::get_if<Refusal>(&run)) {
        return *refusal;
    }
    // The queries behind JoinRandom and JoinByCode carry no room to create, so an empty CreateRoom
    // fills that parameter.
    auto outcome = Outcome(client, gameVersion, {}, std::get<Answer>(run), token);
    if (auto* placement = std::get_if<Placement>(&outcome)) {
        return placement->room;
    }
    if (auto* redirect = std::get_if<net::Redirect>(&outcome)) {
        return *redirect;
    }
    return std::get<Refusal>(outcome);
}

std::variant<const Room*, net::Redirect, Refusal> RedisLobby::JoinRandom(ActorId client,
                                                                         const std::string& gameVersion,
                                                                         const net::JoinRandom& request) {
    std::vector<std::string> names;
    auto filter = FilterJson(request.filter, &names);
    if (auto* refusal = std::get_if<Refusal>(&filter)) {
        return *refusal;
    }
    // Drawn before the script runs, since the seat is kept under it if the room turns out to be
    // another process's; for a room held here it goes unused.
    const std::string token = RandomHex(16);
    json q{{"lobby", LobbyKey(gameVersion, request.lobby)},
           {"filters", json::array({std::get<json>(filter)})},
           {"names", names},
           {"token", token},
           {"seatTtl", options_.seatTtlMs},
           {"maxAge", MaxBeatAge()}};
    // The shift leaves 31 of the 64 bits, a number from 0 to 2147483647.
    return Joined(client, gameVersion, Run("join", {q.dump(), std::to_string(random_() >> 33)}), token);
}

std::variant<Placement, net::Redirect, Refusal> RedisLobby::JoinOrCreate(ActorId client,
                                                                         const std::string& gameVersion,
                                                                         const net::JoinOrCreate& request) {
    json filters = json::array();
    // Every filter is parsed before anything is sent, so one invalid text refuses the whole
    // request and no seat is taken. The order of the request is kept.
    for (const auto& text : request.filters) {
        auto filter = FilterJson(text, nullptr);
        if (auto* refusal = std::get_if<Refusal>(&filter)) {
            return *refusal;
        }
        filters.push_back(std::move(std::get<json>(filter)));
    }
    net::CreateRoom room = request.room;
    // The room that may be created takes no name from the client, and its lobby is replaced by the
    // one searched. The same copy goes to the script and to Outcome, so both work from the same
    // settings.
    room.name.reset();
    room.lobby = request.lobby;
    const std::string token = RandomHex(16);
    json q{{"lobby", LobbyKey(gameVersion, request.lobby)},
           {"filters", std::move(filters)},
           {"room", RoomJson(room)},
           {"token", token},
           {"seatTtl", options_.seatTtlMs},
           {"maxAge", MaxBeatAge()}};
    auto run = Run("join", {q.dump(), std::to_string(random_() >> 33)});
    if (auto* refusal = std::get_if<Refusal>(&run)) {
        return *refusal;
    }
    return Outcome(client, gameVersion, room, std::get<Answer>(run), token);
}

std::variant<const Room*, Refusal> RedisLobby::ClaimSeat(ActorId client, const std::string& gameVersion,
                                                         const std::string& token) {
    auto run = Run("claim", {token});
    if (auto* refusal = std::get_if<Refusal>(&run)) {
        return *refusal;
    }
    const Answer& answer = std::get<Answer>(run);
    const std::string name = answer.reply.items.size() >= 2 ? answer.reply.items[1].text : "";
    auto it = rooms_.find(name);
    // An unclaimed token, an answer without a name and a room that has closed since the redirect
    // all end in the same refusal.
    if (answer.word != "claimed" || it == rooms_.end()) {
        return Refusal{net::ErrorCode::SeatExpired, "the room of that seat is gone"};
    }
    Room& room = *it->second;
    // The room is checked again as it stands now: the client's version must match and a place must
    // be free, so 4 members of 4 refuse. The claim has already used up the token, hence the
    // release.
    if (room.gameVersion != gameVersion || room.members.size() >= room.maxPlayers) {
        Update("release", {name});
        return Refusal{net::ErrorCode::SeatExpired, "that seat is not for this client"};
    }
    Seat(client, room);
    return &room;
}

std::variant<const Room*, Refusal> RedisLobby::CreatePrivate(ActorId creator, const std::string& gameVersion,
                                                             const net::CreatePrivate& request) {
    if (rooms_.size() >= maxRooms_) {
        return Refusal{net::ErrorCode::RoomLimitReached,
                       fmt::format("the server holds its maximum of {} rooms", maxRooms_)};
    }
    net::CreateRoom create{std::nullopt, request.maxPlayers, false, true, request.properties,
                           {},           request.lobby};
    // Each draw costs one run of the script, which decides whether the code is free across the
    // cluster; a refusal ends the loop at once.
    for (int i = 0; i < CODE_DRAWS; ++i) {
        const std::string code = drawCode_();
        json q{{"lobby", LobbyKey(gameVersion, request.lobby)},
               {"room", RoomJson(create)},
               {"code", code},
               {"ver", gameVersion}};
        auto run = Run("private", {q.dump()});
        if (auto* refusal = std::get_if<Refusal>(&run)) {
            return *refusal;
        }
        const Answer& answer = std::get<Answer>(run);
        if (answer.word == "taken") {
            continue;  // another room of the cluster holds this code: draw again
        }
        if (answer.word != "created" || answer.reply.items.size() < 2) {
            return Unavailable();
        }
        Room* room = MakeRoom(answer.reply.items[1].text, creator, gameVersion, create);
        // Kept on the room so that Publish can send the code again after a loss of Redis.
        room->code = code;
        return room;
    }
    return Refusal{net::ErrorCode::RoomLimitReached, "no free room code was found: try again"};
}

std::variant<const Room*, net::Redirect, Refusal> RedisLobby::JoinByCode(ActorId client,
                                                                         const std::string& gameVersion,
                                                                         const std::string& code) {
    // The code is looked up in its normalized form, and one that cannot be normalized is refused
    // without a call to Redis.
    const auto normal = net::NormalizeRoomCode(code);
    if (!normal) {
        return Refusal{net::ErrorCode::UnknownCode, "no room has that code"};
    }
    const std::string token = RandomHex(16);
    json q{{"code", *normal},
           {"ver", gameVersion},
           {"token", token},
           {"seatTtl", options_.seatTtlMs},
           {"maxAge", MaxBeatAge()}};
    return Joined(client, gameVersion, Run("code", {q.dump()}), token);
}

void RedisLobby::GiveBackSeat(const std::string& token) {
    Update("giveback", {token});
}

// With a time-to-live of 10000 ms this is 5000, two beats of 2500, so a single late beat does not
// hide a live process from searches.
uint32_t RedisLobby::MaxBeatAge() const {
    // A live process beats every quarter of the time-to-live; one silent for half of it is most likely
    // gone, and its players would wait for a connect that never answers.
    return std::max<uint32_t>(options_.heartbeatTtlMs / 2, 1);
}

void RedisLobby::SetOpen(const std::string& roomName, bool isOpen) {
    auto it = rooms_.find(roomName);
    if (it == rooms_.end()) {
        return;
    }
    // Changed here first: if Redis is away the update is skipped, and the next Publish sends this
    // flag.
    it->second->isOpen = isOpen;
    Update("open", {roomName, isOpen ? "1" : "0"});
}

Departure RedisLobby::Leave(ActorId member, const std::string& roomName) {
    Departure departure;
    auto it = rooms_.find(roomName);
    if (it == rooms_.end()) {
        return departure;
    }
    Room& room = *it->second;
    // Nothing erased means the client was no member, so neither the counts nor Redis may change; a
    // second Leave for the same client ends here.
    if (std::erase(room.members, member) == 0) {
        return departure;
    }
    counts_.Left(room.gameVersion);
    // Sends the number still in the room, 0 after the last one. This and the count above come
    // before the erase below, which destroys the Room that the reference points to.
    Update("leave", {roomName, std::to_string(room.members.size())});
    if (room.members.empty()) {
        rooms_.erase(it);
        return departure;
    }
    if (room.master == member) {
        // Seat appends and std::erase keeps the order, so the front is the member seated longest:
        // if 7 leaves as master of 7, 9, 12, then 9 takes over.
        room.master = room.members.front();
    }
    departure.room = &room;
    departure.remaining = room.members;
    departure.master = room.master;
    return departure;
}

// The room still belongs to rooms_; the pointer must not be kept past the Leave that empties it.
const Room* RedisLobby::Find(const std::string& roomName) const {
    auto it = rooms_.find(roomName);
    return it == rooms_.end() ? nullptr : it->second.get();
}

net::Stats RedisLobby::StatsFor(const std::string& gameVersion) const {
    net::Stats stats = counts_.For(gameVersion);
    // A version that no other process reported has no entry, and the result is then this process's
    // counts alone.
    if (auto it = others_.find(gameVersion); it != others_.end()) {
        stats.playersInRooms += it->second.playersInRooms;
        stats.playersOnline += it->second.playersOnline;
    }
    return stats;
}

}  // namespace relay
