// tictactics-relay-ping: two of these, started on two hosts with the same --key, meet in a room of their
// own on a running relay (their game version is the key, so nobody else meets them); the pinging one
// sends events that the other sends straight back, and prints the round trips through the relay, as the
// game's events travel: sender to relay to the other device and back. Bounded in count and time.
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "net/RelayClient.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint8_t PING = 1;
constexpr uint8_t PONG = 2;
constexpr uint8_t DONE = 3;

// Microseconds from a monotonic clock, so adjusting the system time can't distort a round trip.
// The value has meaning only on the host that took it: the pinging side compares its own readings,
// and the two hosts' clocks need not agree.
int64_t NowUs() {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
}

// Sorts its own copy, so the caller's order stays as it was, and picks an element without
// interpolating. With 100 values, q = 0.5 takes index 50, while q = 1.0 gives 100, which is
// clamped to 99, the maximum. No values give -1, which then appears in the printed summary.
double Quantile(std::vector<double> values, double q) {
    if (values.empty()) {
        return -1;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, static_cast<size_t>(q * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"tictactics-relay-ping: round trips of events between two players through a running relay"};
    std::string relay;
    std::string role;
    std::string key;
    int count = 100;
    int intervalMs = 100;
    double timeLimit = 60;
    app.add_option("--relay", relay, "the relay, IPv4:port")->required();
    app.add_option("--role", role, "ping (measures) or echo (answers)")
        ->required()
        ->check(CLI::IsMember({"ping", "echo"}));
    app.add_option("--key", key, "the same text for both: only the two of them meet")->required();
    app.add_option("--count", count, "pings to send")->capture_default_str()->check(CLI::Range(1, 100000));
    app.add_option("--interval-ms", intervalMs, "between pings")
        ->capture_default_str()
        ->check(CLI::Range(20, 10000));
    app.add_option("--time-limit", timeLimit, "seconds the whole run may take")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 3600.0));
    CLI11_PARSE(app, argc, argv);
    if (!net::ParseServerAddress(relay)) {
        fmt::print(stderr, "--relay: expected IPv4:port, not '{}'\n", relay);
        return 2;
    }
    spdlog::set_level(spdlog::level::warn);

    net::RelaySettings settings;
    settings.serverAddress = relay;
    net::RelayClient client(settings);
    const bool pinging = role == "ping";
    bool partner = false;
    bool done = false;
    bool closed = false;
    std::vector<double> rtts;
    int sent = 0;
    const net::Lobby lobby{"ping", net::LobbyType::Default};
    net::RelayCallbacks callbacks;
    callbacks.onServiceReady = [&] { client.JoinOrCreateRoom(lobby, {std::nullopt}, net::RoomOptions{}); };
    // Whoever joins second finds the partner already in the room; whoever joined first learns of
    // it through onOpponentEntered. Both paths are needed, as either role may start first.
    callbacks.onRoomJoined = [&] { partner = !client.OtherPlayers().empty(); };
    callbacks.onOpponentEntered = [&](const net::PlayerInfo&) { partner = true; };
    // A departing partner ends the run on either side; if pings were still unsent, the pinging
    // side exits with 1.
    callbacks.onOpponentLeft = [&](const net::PlayerInfo&) { done = true; };
    // Also sets closed, so the farewell after the main loop is skipped or cut short.
    callbacks.onConnectionClosed = [&](net::DisconnectCause) { closed = done = true; };
    client.SetCallbacks(callbacks);
    client.AddEventReceiver([&](const net::NetworkEvent& event) {
        if (event.code == PING && !pinging) {
            // The content goes back untouched, because it carries the sender's own timestamp in
            // element 1.
            client.RaiseEvent(PONG, event.content);
            client.SendOutgoingCommands();
        } else if (event.code == PONG && pinging && event.content.is_array() && event.content.size() == 2) {
            // Now minus the send time, in milliseconds: 1250 us becomes 1.25.
            rtts.push_back(static_cast<double>(NowUs() - event.content[1].get<int64_t>()) / 1000.0);
        } else if (event.code == DONE) {
            done = true;
        }
    });
    client.SetGameVersion("relay-ping-" + key);
    client.SetNickName(role);
    client.Connect();

    const auto deadline = Clock::now() + std::chrono::duration<double>(timeLimit);
    auto nextPing = Clock::now();
    // Stays at max until the first ping. The 5 s are added to it only once sent == count, and
    // count is at least 1, so the sum can't overflow.
    auto lastPing = Clock::time_point::max();
    // The limit also covers connecting and waiting for a partner. The defaults need about 10 s of
    // pinging; 1000 pings at 100 ms would run past 60 s and exit with 1.
    while (!done && Clock::now() < deadline) {
        client.Service();
        const auto now = Clock::now();
        if (pinging && partner && sent < count && now >= nextPing) {
            client.RaiseEvent(PING, nlohmann::json::array({sent, NowUs()}));
            client.SendOutgoingCommands();
            ++sent;
            // Counted from this pass rather than from the previous due time, so a delay isn't
            // followed by a burst of pings.
            nextPing = now + std::chrono::milliseconds(intervalMs);
            lastPing = now;
        }
        // The last answers get a few seconds; those lost on the way are counted as missing.
        if (pinging && sent == count &&
            (static_cast<int>(rtts.size()) == count || now > lastPing + std::chrono::seconds(5))) {
            // Tells the echo side to stop; otherwise it would run until the partner leaves, the
            // connection closes or its time limit passes.
            client.RaiseEvent(DONE, nullptr);
            client.SendOutgoingCommands();
            done = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pinging) {
        fmt::print("sent={} answered={} p50_ms={:.1f} p99_ms={:.1f} max_ms={:.1f}\n", sent, rtts.size(),
                   Quantile(rtts, 0.5), Quantile(rtts, 0.99), Quantile(rtts, 1.0));
    }
    if (!closed) {
        client.Disconnect();
        // Keeps servicing the client for up to half a second, leaving as soon as the close is
        // reported.
        const auto until = Clock::now() + std::chrono::milliseconds(500);
        while (!closed && Clock::now() < until) {
            client.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Lost answers alone don't fail the run: 100 sent and 97 answered exits with 0. The echo side
    // returns 0 even when it timed out without a partner.
    return pinging ? (sent == count && !rtts.empty() ? 0 : 1) : 0;
}
