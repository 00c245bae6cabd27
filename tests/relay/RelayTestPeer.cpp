// A relay client in its own process, for tests that kill it: connects to the address given, creates
// the room named by the second argument in game version "kill", and services until killed.
#include <chrono>
#include <string>
#include <thread>

#include "net/RelayClient.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    net::RelayClient client(net::RelaySettings{argv[1], 1000});
    net::RoomOptions room;
    room.name = std::string(argv[2]);
    net::RelayCallbacks callbacks;
    callbacks.onServiceReady = [&] {
        client.CreateRoom(room, net::Lobby{"customSqlLobby", net::LobbyType::Sql});
    };
    bool closed = false;
    callbacks.onConnectionClosed = [&](net::DisconnectCause) { closed = true; };
    client.SetCallbacks(callbacks);
    client.SetGameVersion("kill");
    client.SetNickName("victim");
    client.Connect();
    while (!closed) {
        client.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 1;
}
