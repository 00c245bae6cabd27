// The operator's port: GET /metrics (the text format for a Prometheus scrape) and GET /healthz (200 while
// the server's loop turns and its store answers, 503 with the reason otherwise). Served from the relay's
// own loop, a pass at a time, so an answer at all means the loop turns. Bound to loopback unless told.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace relay {

class MetricsServer {
  public:
    struct Pages {
        std::function<std::string()> metrics;  // the text of /metrics
        // Why the server is unwell (for /healthz), or none when it is well.
        std::function<std::optional<std::string>()> unwell;
    };

    explicit MetricsServer(Pages pages);
    ~MetricsServer();
    MetricsServer(const MetricsServer&) = delete;
    MetricsServer& operator=(const MetricsServer&) = delete;

    // Listens on the TCP port (0 picks a free one); false (logged) when the address is bad or taken.
    bool Listen(const std::string& bind, uint16_t port);
    // The bound port, 0 when not listening.
    uint16_t Port() const;
    // Handles what has arrived, without waiting.
    void Poll();
    // Requests answered since the start, for the metrics themselves.
    uint64_t Requests() const;

    struct State;

  private:
    std::unique_ptr<State> state_;  // keeps Asio and Beast out of this header
};

}  // namespace relay
