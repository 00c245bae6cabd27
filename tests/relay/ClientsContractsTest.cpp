// The client state's contracts: a lobby that placed a client wrongly stops the relay in checked builds
// before any event reaches the wrong players.
#include <gtest/gtest.h>

#include "FakeTransport.h"
#include "relay/Clients.h"
#include "relay/MemoryLobby.h"

namespace relay {
namespace {

#if TICTACTICS_CHECKS

// Creates rooms whose members are not what the creation makes.
class MisplacingLobby : public MemoryLobby {
  public:
    explicit MisplacingLobby(std::vector<ActorId> members)
        : MemoryLobby(16, 7), members_(std::move(members)) {}
    std::variant<const Room*, Refusal> Create(ActorId creator, const std::string& gameVersion,
                                              const net::CreateRoom& request) override {
        room_ = NewRoom("r", creator, gameVersion, request);
        room_->members = members_;
        return room_.get();
    }

  private:
    std::vector<ActorId> members_;
    std::unique_ptr<Room> room_;
};

TEST(ClientsContractsDeathTest, APlacementTheRoomCannotHoldStops) {
    struct Case {
        const char* name;
        std::vector<ActorId> members;  // of the room made for client 1
        const char* reason;
    };
    const Case cases[] = {
        {"over its size", {1, 2, 3}, "invariant broken: a room never holds more than its size"},
        {"without the client",
         {2},
         "invariant broken: a client enters a room that counts it among its members"},
    };
    for (const auto& c : cases) {
        EXPECT_DEATH(
            {
                ServerOptions options;
                ServerCounters counters;
                FakeTransport transport;
                MisplacingLobby lobby(c.members);
                Clients clients(options, transport, lobby, counters);
                clients.OnConnected(1, "10.0.0.1:1");
                auto deliver = [&](const net::ClientMessage& m) {
                    clients.OnMessage(1, net::Encode(m), true);
                };
                deliver(net::Hello{net::PROTOCOL_VERSION, "2", "p", {}});
                net::CreateRoom create;
                create.maxPlayers = 2;
                deliver(create);
            },
            c.reason)
            << c.name;
    }
}

#endif

}  // namespace
}  // namespace relay
