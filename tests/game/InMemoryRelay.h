// An in-process relay for tests: the real server's rooms and matching (relay::RoomRegistry) behind the
// game's RelayService calls, on a clock the test steps, with a latency per client and direction, and
// faults a test can cause (a device that vanishes, a connection that breaks, sends that fail, events
// from a scripted peer). What one client sends is handled in order; nothing is lost or duplicated.
#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/RelayService.h"
#include "relay/RoomRegistry.h"

namespace game::test {

class InMemoryRelay {
  public:
    class Client;

    // `now` gives the seconds of the clock the test steps; departures of vanished clients are noticed
    // `dropDelay` seconds after they went silent.
    explicit InMemoryRelay(std::function<double()> now, double dropDelay = 1.5, size_t maxRooms = 1000);
    ~InMemoryRelay();

    // A client whose messages reach the relay `upLatency` s after they are sent and whose replies reach
    // it `downLatency` s after the relay sent them.
    std::unique_ptr<Client> NewClient(double upLatency = 0.02, double downLatency = 0.02);

    // Handles every message of any client that has reached the relay by now.
    void Process();
    size_t RoomCount() const { return rooms.RoomCount(); }

  private:
    friend class Client;
    struct Pending {
        double due = 0.0;
        uint32_t actor = 0;
        std::function<void()> handle;
    };

    void Send(uint32_t actor, std::function<void()> handle);
    // Runs `handle` at `due` among the relay's own work (a drop noticed late).
    void Later(double due, std::function<void()> handle);
    void Remove(uint32_t actor);
    void LeaveRoom(Client& client);
    Client* Find(uint32_t actor) const;
    int CountOnline(const std::string& version, bool inRoomsOnly) const;

    std::function<double()> now;
    double dropDelay;
    relay::RoomRegistry rooms;
    std::map<uint32_t, Client*> clients;  // ready, by actor
    std::deque<Pending> inbound;
    uint32_t nextActor = 1;
};

class InMemoryRelay::Client : public net::RelayService {
  public:
    Client(InMemoryRelay& hub, uint32_t actor, double upLatency, double downLatency);
    ~Client() override;

    double upLatency;
    double downLatency;
    bool failSends = false;  // RaiseEvent reports failure (a broken socket)

    // The device is gone without a word (killed, off the network): nothing more leaves or arrives,
    // and the relay tells the room after its drop delay.
    void Vanish();
    // This client's connection breaks now: it hears of it at its next Service, the room after the
    // relay's drop delay.
    void BreakConnection();
    // Reports to this client at its next Service that another of its room lost its connection, its seat
    // kept for graceMs, or that it is back, as the relay does around a resume.
    void ReportAway(uint32_t other, uint32_t graceMs);
    void ReportBack(uint32_t other);
    // Delivers an event to this client at its next Service as if the relay had relayed it.
    void Inject(uint8_t code, nlohmann::json content, uint32_t sender);

    // --- RelayService ---
    void SetCallbacks(net::RelayCallbacks value) override { callbacks = std::move(value); }
    bool IsConnected() const override { return state == State::Connecting || state == State::Ready; }
    bool IsConnectedAndReady() const override { return state == State::Ready; }
    void SetGameVersion(std::string value) override { gameVersion = std::move(value); }
    void SetNickName(std::string value) override { nickname = std::move(value); }
    void SetPlayerProperties(net::PlayerProperties value) override { properties = std::move(value); }
    void Connect() override;
    void Disconnect() override;
    void Service() override;
    void SendOutgoingCommands() override {}
    int CountOfPlayersInRooms() const override;
    int CountOfPlayers() const override;
    bool JoinRandomRoom(const net::Lobby& lobby, std::optional<std::string> filter) override;
    bool CreateRoom(const net::RoomOptions& options, const net::Lobby& lobby) override;
    bool JoinOrCreateRoom(const net::Lobby& lobby, const std::vector<std::optional<std::string>>& filters,
                          const net::RoomOptions& options) override;
    bool CreatePrivateRoom(const net::Lobby& lobby, const net::RoomProperties& properties) override;
    bool JoinRoomByCode(const std::string& code) override;
    bool LeaveRoom() override;
    bool SetRoomOpen(bool isOpen) override;
    bool InRoom() const override { return room.has_value(); }
    std::optional<net::RoomInfo> CurrentRoom() const override;
    bool IsMasterClient() const override { return room && room->master == actor; }
    uint32_t LocalActor() const override { return state == State::Ready ? actor : 0; }
    uint32_t MasterActor() const override { return room ? room->master : 0; }
    const std::vector<net::PlayerInfo>& OtherPlayers() const override;
    bool RaiseEvent(uint8_t code, const nlohmann::json& content) override;
    int AddEventReceiver(std::function<void(const net::NetworkEvent&)> receiver) override;
    void RemoveEventReceiver(int handle) override;

  private:
    friend class InMemoryRelay;
    enum class State { Disconnected, Connecting, Ready, Disconnecting, Gone };
    struct Room {
        net::RoomInfo info;
        uint32_t master = 0;
        std::vector<net::PlayerInfo> others;
    };

    // Runs `receive` on this client at its Service after the down latency.
    void Deliver(std::function<void()> receive);
    void Dispatch(const net::NetworkEvent& event);
    net::PlayerInfo Info() const { return {actor, nickname, properties}; }
    void Joined(const relay::Room& joined);

    InMemoryRelay& hub;
    uint32_t actor;
    State state = State::Disconnected;
    uint32_t session = 0;  // counts connections, so replies to an earlier one are dropped
    std::string gameVersion;
    std::string nickname;
    net::PlayerProperties properties;
    std::string serverRoom;  // the relay's view of this client's room
    std::optional<Room> room;
    net::RelayCallbacks callbacks;
    std::deque<std::pair<double, std::function<void()>>> outbound;  // replies on their way here
    std::vector<std::pair<int, std::function<void(const net::NetworkEvent&)>>> receivers;
    int nextReceiver = 1;
    std::vector<net::PlayerInfo> noPlayers;
};

}  // namespace game::test
