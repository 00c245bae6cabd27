// The relay service as the game uses it: connection, statistics, matchmaking, rooms and events. The
// ENet client (RelayClient) is the real one; tests may put an in-process relay behind the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "net/Protocol.h"

namespace net {

// Why a connection ended, as reported to OnConnectionClosed.
enum class DisconnectCause {
    ClientDisconnect,  // this client called Disconnect (or Connect again)
    ConnectFailed,     // the server did not answer the connect
    ConnectionLost,    // the server went silent past the peer timeout
    ServerShutdown,    // the server is stopping
    Kicked,            // the server refused this client's input
    ProtocolMismatch,  // the server speaks another protocol version
    ServerFull,        // the server holds as many clients as it may
    InvalidAddress,    // the server address setting does not parse
    InvalidPlayer,     // the game version, nickname or properties break the protocol's limits
};
const char* ToString(DisconnectCause cause);

// One event as handed to the receivers: a game code (0..LAST_GAME_EVENT_CODE) or a service code.
struct NetworkEvent {
    uint8_t code = 0;
    nlohmann::json content;  // null or an array of values
    uint32_t sender = 0;     // actor number of the sending player
};

struct RoomOptions {
    std::optional<std::string> name;  // none: the server names the room
    uint32_t maxPlayers = 2;
    bool isVisible = true;
    bool isOpen = true;
    RoomProperties customRoomProperties;
    std::vector<std::string> customRoomPropertiesForLobby;
};

// The room this client is in.
struct RoomInfo {
    std::string name;
    int playerCount = 0;  // this client included
    uint32_t maxPlayers = 0;
    bool isOpen = true;
    bool isVisible = true;
    RoomProperties properties;  // the lobby-visible ones
};

// Every handler is optional and runs inside Service() on the caller's thread.
struct RelayCallbacks {
    std::function<void()> onServiceReady;
    std::function<void(DisconnectCause)> onConnectionClosed;
    std::function<void(ErrorCode, const std::string&)> onRandomJoinFailed;
    // A CreateRoom or JoinOrCreate that could not be done.
    std::function<void(ErrorCode, const std::string&)> onCreateRoomFailed;
    std::function<void()> onRoomJoined;
    std::function<void(const PlayerInfo&)> onOpponentEntered;
    std::function<void(const PlayerInfo&)> onOpponentLeft;
    // Another player's connection broke: its seat is kept for graceMs, then it comes back or leaves.
    std::function<void(const PlayerInfo&, uint32_t graceMs)> onOpponentAway;
    std::function<void(const PlayerInfo&)> onOpponentBack;
    std::function<void(ErrorCode, const std::string&)> onServerError;  // a refused message of ours
    // The private room just created (after its onRoomJoined) has this code, to pass on.
    std::function<void(const std::string&)> onRoomCode;
    // A CreatePrivateRoom or JoinRoomByCode that could not be done (UnknownCode, RoomFull,
    // TooManyGuesses, or the refusals of any join).
    std::function<void(ErrorCode, const std::string&)> onCodeJoinFailed;
    // Nobody joined the private room in time: the server took this client out of it.
    std::function<void()> onCodeExpired;
};

// Not thread-safe: one thread owns a service and calls Service() once per frame. Nothing blocks. A
// callback may call any operation except destroying the service.
class RelayService {
  public:
    virtual ~RelayService() = default;

    virtual void SetCallbacks(RelayCallbacks callbacks) = 0;

    // True from Connect until the connection ends or Disconnect is called, in any state.
    virtual bool IsConnected() const = 0;
    // True once the server has welcomed this client (matchmaking possible).
    virtual bool IsConnectedAndReady() const = 0;

    // Used by the next Connect; they are not sent again while connected.
    virtual void SetGameVersion(std::string gameVersion) = 0;
    virtual void SetNickName(std::string nickname) = 0;
    virtual void SetPlayerProperties(PlayerProperties properties) = 0;

    // Starts connecting, dropping any earlier connection without a report. The outcome arrives as
    // onServiceReady or onConnectionClosed.
    virtual void Connect() = 0;
    // Starts a graceful disconnect: what was sent before still reaches the server; then
    // onConnectionClosed(ClientDisconnect) follows in a later Service().
    virtual void Disconnect() = 0;
    // Sends, receives and runs the callbacks of whatever arrived. Call once per frame.
    virtual void Service() = 0;
    // Sends everything queued now instead of at the next Service().
    virtual void SendOutgoingCommands() = 0;

    // From the server's latest statistics (same game version); 0 until ready.
    virtual int CountOfPlayersInRooms() const = 0;
    virtual int CountOfPlayers() const = 0;

    // Each returns false and sends nothing when not ready, in the wrong room state (in a room for a
    // join or create, outside one otherwise) or the request breaks the protocol's limits.
    virtual bool JoinRandomRoom(const Lobby& lobby, std::optional<std::string> filter) = 0;
    virtual bool CreateRoom(const RoomOptions& options, const Lobby& lobby) = 0;
    // One server step: a room the first fitting filter accepts (none: no filter), else a new room with
    // these options. onRoomJoined follows either way, onCreateRoomFailed on a refusal.
    virtual bool JoinOrCreateRoom(const Lobby& lobby, const std::vector<std::optional<std::string>>& filters,
                                  const RoomOptions& options) = 0;
    // A private room that only its code finds: onRoomJoined, then onRoomCode; onCodeJoinFailed on a
    // refusal.
    virtual bool CreatePrivateRoom(const Lobby& lobby, const RoomProperties& properties) = 0;
    // Joins the private room of a code (as typed): onRoomJoined, or onCodeJoinFailed.
    virtual bool JoinRoomByCode(const std::string& code) = 0;
    virtual bool LeaveRoom() = 0;
    // Opens or closes the current room for joining; a closed room stays listed.
    virtual bool SetRoomOpen(bool isOpen) = 0;

    virtual bool InRoom() const = 0;
    virtual std::optional<RoomInfo> CurrentRoom() const = 0;
    virtual bool IsMasterClient() const = 0;
    virtual uint32_t LocalActor() const = 0;
    // The room's master's actor number; 0 outside a room.
    virtual uint32_t MasterActor() const = 0;
    // The other players of the current room, in the order they joined.
    virtual const std::vector<PlayerInfo>& OtherPlayers() const = 0;

    // Raises an event to every other player of the room, reliable and in order; false when it cannot
    // be sent (not in a room, a service code, content that is not null or an array of scalars).
    virtual bool RaiseEvent(uint8_t code, const nlohmann::json& content) = 0;

    // Receivers get every event (service codes included) until removed; returns a handle for removal.
    virtual int AddEventReceiver(std::function<void(const NetworkEvent&)> receiver) = 0;
    virtual void RemoveEventReceiver(int handle) = 0;
};

}  // namespace net
