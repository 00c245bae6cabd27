// Two whole games in one process on one virtual clock, joined by the in-memory relay, and a scripted
// peer that speaks the game's events by hand (an honest or a hostile other device).
#pragma once

#include <fmt/format.h>

#include <map>
#include <memory>
#include <string>

#include "GameHarness.h"
#include "InMemoryRelay.h"
#include "game/MultiPlayAI.h"
#include "rules/RecordJson.h"

namespace game::test {

constexpr double FRAME = 1.0 / 60.0;

// The board, turned by a half turn with the teams swapped when `mirrored` (the other device's view),
// one line per unit in Id order: equal texts mean mirrored equal boards.
inline std::string BoardSeenFrom(const rules::GameState& state, bool mirrored) {
    std::map<std::string, std::string> lines;
    for (const rules::Player& unit : state.Players) {
        const rules::Player::TEAM team = mirrored ? rules::Player::OppositeTeam(unit.Team) : unit.Team;
        const rules::Point pos = mirrored ? MultiPlayAI::GetReversedPos(unit.Pos()) : unit.Pos();
        lines[unit.Id] =
            fmt::format("{} {} {} {},{} {} {}", static_cast<int>(team), static_cast<int>(unit.Type), unit.Hp,
                        pos.X, pos.Y, static_cast<int>(unit.Status), unit.DizzyCount);
    }
    std::string board;
    for (const auto& [id, line] : lines) {
        board += id + " " + line + "\n";
    }
    return board;
}

// The clock, the relay and up to two games on it. Each frame steps every game by 1/60 s of virtual
// time; the relay's latencies run on the same clock.
class OnlineWorld {
  public:
    explicit OnlineWorld(size_t maxRooms = 1000) : relay([this] { return now; }, 1.5, maxRooms) {}

    // A game whose messages take `up` s to the relay and its replies `down` s back, on a device of that
    // language (none: the environment's).
    GameHarness& AddGame(uint64_t seed, double up = 0.03, double down = 0.05,
                         std::optional<std::string> language = std::nullopt) {
        links.push_back(relay.NewClient(up, down));
        dirs.push_back(std::make_unique<SaveDir>());
        games.push_back(
            std::make_unique<GameHarness>(dirs.back()->path, seed, std::move(language), links.back().get()));
        return *games.back();
    }
    InMemoryRelay::Client& LinkOf(size_t game) { return *links[game]; }
    // The computer plays game `index` online, `matches` results long.
    AutoPlayer& AutoPlay(size_t index, int32_t matches = 1, int32_t level = 0) {
        return games[index]->host.StartAutoplay({.level = level,
                                                 .matches = matches,
                                                 .online = true,
                                                 .seed = 100 + index,
                                                 .joinCode = {},
                                                 .capture = {},
                                                 .onFinished = [] {}});
    }

    void Frame() {
        for (auto& game : games) {
            game->Step();
        }
        for (net::RelayService* peer : peers) {
            peer->Service();
        }
        now += FRAME;
    }
    // Frames until done() or `seconds` of virtual time; `each` runs after every frame.
    bool Until(const std::function<bool()>& done, double seconds, const std::function<void()>& each = {}) {
        for (int frame = 0; frame < static_cast<int>(seconds / FRAME); ++frame) {
            if (done()) {
                return true;
            }
            Frame();
            if (each) {
                each();
            }
        }
        return done();
    }
    void Seconds(double seconds) {
        Until([] { return false; }, seconds);
    }
    // The person of `game` drags the unit onto the cell through the real pointer, while the world runs.
    void Drag(GameHarness& game, const std::string& unitId, rules::Point to) {
        const rules::Player* unit = game.Ctrl().gameState->FindPlayer(unitId);
        ASSERT_NE(unit, nullptr);
        PlayerCtrl* view = game.ViewOf(*unit);
        ASSERT_NE(view, nullptr);
        const engine::Engine::CurrentScope current(game.engine);
        const std::optional<glm::vec2> from = AutoPlayer::UnitScreenPoint(*view);
        ASSERT_TRUE(from) << "the unit cannot be grabbed";
        const glm::vec2 drop = AutoPlayer::DropScreenPoint(*view, to);
        const auto push = [&](engine::InputEvent::Type type, glm::vec2 at) {
            engine::InputEvent event;
            event.type = type;
            event.position = at;
            game.engine.GetInput().PushEvent(event);
        };
        push(engine::InputEvent::Type::PointerMove, *from);
        push(engine::InputEvent::Type::PointerDown, *from);
        constexpr int STEPS = 8;
        for (int step = 1; step <= STEPS; ++step) {
            Frame();
            push(engine::InputEvent::Type::PointerMove,
                 *from + (drop - *from) * (static_cast<float>(step) / STEPS));
        }
        Frame();
        push(engine::InputEvent::Type::PointerUp, drop);
        Frame();
    }
    void ReachTitles() {
        ASSERT_TRUE(Until(
            [&] {
                for (auto& game : games) {
                    if (game->Ctrl().appLaunchCnt == 0) {
                        return false;
                    }
                }
                return true;
            },
            5.0));
        Seconds(0.6);
    }

    double now = 0.0;
    InMemoryRelay relay;
    std::vector<std::unique_ptr<InMemoryRelay::Client>> links;  // outlive the games
    std::vector<std::unique_ptr<SaveDir>> dirs;
    std::vector<std::unique_ptr<GameHarness>> games;
    std::vector<net::RelayService*> peers;  // scripted peers, serviced each frame
};

// A relay client driven by the test: it records what reaches it and sends what the test says.
struct ScriptedPeer {
    ScriptedPeer(OnlineWorld& world, std::string nickname, int32_t rating)
        : world(world), client(world.relay.NewClient()) {
        world.peers.push_back(client.get());
        net::RelayCallbacks callbacks;
        callbacks.onServiceReady = [this] { ready = true; };
        callbacks.onRoomJoined = [this] { ++roomsJoined; };
        callbacks.onOpponentEntered = [this](const net::PlayerInfo& p) { entered.push_back(p); };
        callbacks.onOpponentLeft = [this](const net::PlayerInfo& p) { left.push_back(p); };
        client->SetCallbacks(std::move(callbacks));
        client->AddEventReceiver([this](const net::NetworkEvent& e) {
            if (e.code <= net::LAST_GAME_EVENT_CODE) {
                events.push_back(e);
            }
        });
        client->SetGameVersion(MainSceneCtrl::APP_VERSION_FOR_MULTI_PLAY);
        client->SetNickName(std::move(nickname));
        client->SetPlayerProperties({{MainSceneCtrl::PLAYER_CUSTOM_PROPERTY_RATING, rating}});
        client->Connect();
    }
    // Searches as the game does; `roomRating` is the C0 its room would show.
    void Search(int32_t rating, int32_t roomRating) {
        net::RoomOptions options;
        options.customRoomProperties = {{MainSceneCtrl::ELO_PROP_KEY, roomRating}};
        options.customRoomPropertiesForLobby = {MainSceneCtrl::ELO_PROP_KEY};
        client->JoinOrCreateRoom({MainSceneCtrl::LOBBY_NAME, net::LobbyType::Sql},
                                 MainSceneCtrl::MatchFilters(rating), options);
    }
    void Raise(uint8_t code, nlohmann::json content) { client->RaiseEvent(code, std::move(content)); }
    std::vector<net::NetworkEvent> EventsOf(uint8_t code) const {
        std::vector<net::NetworkEvent> found;
        for (const auto& e : events) {
            if (e.code == code) {
                found.push_back(e);
            }
        }
        return found;
    }

    ~ScriptedPeer() { std::erase(world.peers, client.get()); }

    OnlineWorld& world;
    std::unique_ptr<InMemoryRelay::Client> client;
    bool ready = false;
    int roomsJoined = 0;
    std::vector<net::PlayerInfo> entered;
    std::vector<net::PlayerInfo> left;
    std::vector<net::NetworkEvent> events;
};

}  // namespace game::test
