// What the relay shows an operator: the text format written as a parser reads it (escapes, histogram
// buckets), /metrics and /healthz on a loopback-only port, a cluster unwell while its Redis is down, and
// the log as one JSON object per line whatever a player's nickname holds.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>

#include "RedisTestServer.h"
#include "RelayTestSupport.h"
#include "TlsPeer.h"
#include "WsPeer.h"
#include "relay/JsonLogFormatter.h"
#include "relay/MetricsText.h"

namespace relaytest {
namespace {

TEST(MetricsTextTest, EscapesAndBucketsAreWrittenAsTheTextFormatWantsThem) {
    relay::MetricsText out;
    out.Counter("x_total", "Help with a \\ and a\nnew line.");
    out.Sample("x_total", 3, {{"who", "a \"quoted\" \\ name\nsplit"}, {"n", "2"}});
    out.Gauge("g", "A gauge.");
    out.Sample("g", 0.25);
    relay::LatencyHistogram histogram;
    histogram.Observe(std::chrono::microseconds(5));   // the first bucket
    histogram.Observe(std::chrono::microseconds(30));  // the third
    histogram.Observe(std::chrono::seconds(2));        // over the largest bound
    out.Histogram("h_seconds", "A histogram.");
    out.Samples("h_seconds", histogram);
    const std::string& text = out.Text();

    EXPECT_NE(text.find("# HELP x_total Help with a \\\\ and a\\nnew line.\n# TYPE x_total counter\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("x_total{who=\"a \\\"quoted\\\" \\\\ name\\nsplit\",n=\"2\"} 3\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\ng 0.25\n"), std::string::npos) << text;
    // Cumulative buckets, the last one +Inf and equal to the count.
    for (const char* line : {"h_seconds_bucket{le=\"1e-05\"} 1\n", "h_seconds_bucket{le=\"2.5e-05\"} 1\n",
                             "h_seconds_bucket{le=\"5e-05\"} 2\n", "h_seconds_bucket{le=\"1\"} 2\n",
                             "h_seconds_bucket{le=\"+Inf\"} 3\n", "h_seconds_count 3\n"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
    }
    EXPECT_NE(text.find("h_seconds_sum 2.000035\n"), std::string::npos) << text;
}

std::optional<http::response<http::string_body>> Get(uint16_t port, const std::string& target,
                                                     http::verb method = http::verb::get) {
    return HttpRequest(port, method, target);
}

relay::ServerOptions MetricsOptions() {
    auto options = FastOptions();
    options.metricsPort = 0;
    return options;
}

TEST(RelayMetricsPortTest, MetricsAndHealthAnswerOnLoopbackAndNothingElseDoes) {
    auto options = MetricsOptions();
    options.webPort = 0;
    options.maxPerAddress = 2;
    ServerThread server(options);
    ASSERT_TRUE(server.Started());
    TestClient player(server.Address());
    player.Start("2", "p", 1500);
    ASSERT_TRUE(PumpUntil({&player}, [&] { return player.ready == 1; }));
    // A third TCP connection from one address, past its cap of two, is refused and counted.
    std::vector<std::unique_ptr<WsPeer>> crowd;
    for (int i = 0; i < 3; ++i) {
        crowd.push_back(std::make_unique<WsPeer>(server.WebPort()));
        ASSERT_TRUE(crowd.back()->OpenTcp());
        crowd.back()->WatchTcp();
    }
    ASSERT_TRUE(crowd.back()->WaitClosed());

    const auto metrics = Get(server.MetricsPort(), "/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_EQ(metrics->result_int(), 200u);
    EXPECT_EQ(metrics->at(http::field::content_type), "text/plain; version=0.0.4; charset=utf-8");
    EXPECT_NE(metrics->body().find("tictactics_relay_players_online{transport=\"enet\"} 1\n"),
              std::string::npos)
        << metrics->body();
    EXPECT_NE(metrics->body().find("tictactics_relay_refusals_total{reason=\"connection_cap\"} 1\n"),
              std::string::npos);
    EXPECT_NE(metrics->body().find("tictactics_relay_websocket_connections_open 2\n"), std::string::npos);
    EXPECT_EQ(metrics->body().find("redis"), std::string::npos) << "no Redis metrics without a cluster";

    struct Case {
        const char* target;
        http::verb method;
        unsigned status;
        const char* body;
    };
    for (const Case& c :
         {Case{"/healthz", http::verb::get, 200, "ok\n"},
          Case{"/healthz?probe=1", http::verb::get, 200, "ok\n"}, Case{"/", http::verb::get, 404, nullptr},
          Case{"/metrics/../x", http::verb::get, 404, nullptr},
          Case{"/metrics", http::verb::post, 405, nullptr}}) {
        SCOPED_TRACE(c.target);
        const auto response = Get(server.MetricsPort(), c.target, c.method);
        ASSERT_TRUE(response);
        EXPECT_EQ(response->result_int(), c.status);
        if (c.body != nullptr) {
            EXPECT_EQ(response->body(), c.body);
        }
    }
    // Bound to 127.0.0.1 only: another loopback address of this machine finds nothing there.
    asio::io_context io;
    tcp::socket socket(io);
    beast::error_code error;
    socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.2"), server.MetricsPort()), error);
    EXPECT_TRUE(error) << "the metrics port answered on 127.0.0.2";
}

TEST(RelayHealthTest, AClusterIsUnwellWhileItsRedisIsDownAndWellOnceItIsBack) {
    RedisTestServer redis;
    ASSERT_TRUE(redis.Started());
    auto options = MetricsOptions();
    options.cluster.redis = redis.Address();
    options.cluster.heartbeatTtlMs = 400;
    ServerThread server(options);
    ASSERT_TRUE(server.Started());
    const auto status = [&] {
        const auto response = Get(server.MetricsPort(), "/healthz");
        return response ? response->result_int() : 0u;
    };
    const auto waitFor = [&](unsigned expected) {
        for (int i = 0; i < 100 && status() != expected; ++i) {
            std::this_thread::sleep_for(50ms);
        }
        return status() == expected;
    };
    EXPECT_TRUE(waitFor(200));
    const auto metrics = Get(server.MetricsPort(), "/metrics");
    ASSERT_TRUE(metrics);
    EXPECT_NE(metrics->body().find("tictactics_relay_redis_up 1\n"), std::string::npos) << metrics->body();
    EXPECT_NE(metrics->body().find("tictactics_relay_redis_call_seconds_count "), std::string::npos);

    redis.Stop();
    EXPECT_TRUE(waitFor(503)) << "healthy with its Redis gone";
    const auto unwell = Get(server.MetricsPort(), "/healthz");
    ASSERT_TRUE(unwell);
    EXPECT_EQ(unwell->body().rfind("redis unavailable", 0), 0u) << unwell->body();
    ASSERT_TRUE(redis.Start());
    EXPECT_TRUE(waitFor(200)) << "still unwell with Redis back";
}

TEST(RelayJsonLogTest, AnyTextBecomesOneLineOfValidJson) {
    struct Case {
        const char* name;
        std::string text;
        std::string read;  // what a JSON reader gets back
    };
    const std::string replacement = "\xef\xbf\xbd";  // U+FFFD
    const Case cases[] = {
        {"quotes, backslash, controls", "a \"b\" \\ c\td\ne\x01\x7f", "a \"b\" \\ c\td\ne\x01\x7f"},
        {"UTF-8 of every length", "\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80",
         "\xc3\xa9 \xe6\x97\xa5 \xf0\x9f\x98\x80"},
        {"a stray byte", "a\xff b", "a" + replacement + " b"},
        {"a sequence cut short", "x\xe6\x97", "x" + replacement + replacement},
        {"an overlong form", "\xc0\xaf", replacement + replacement},
        {"a surrogate", "\xed\xa0\x80", replacement + replacement + replacement},
        {"past U+10FFFF", "\xf4\x90\x80\x80", replacement + replacement + replacement + replacement},
    };
    relay::JsonLogFormatter formatter;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        spdlog::details::log_msg message("", spdlog::level::warn, c.text);
        spdlog::memory_buf_t out;
        formatter.format(message, out);
        const std::string line(out.data(), out.size());
        ASSERT_EQ(line.find('\n'), line.size() - 1) << "one line, ended";
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << line;
        EXPECT_EQ(parsed["message"], c.read);
        EXPECT_EQ(parsed["level"], "warning");
        EXPECT_EQ(parsed["time"].get<std::string>().size(), std::string("2027-01-04T12:00:00.000Z").size());
    }
}

TEST(RelayJsonLogTest, EveryLineIsOneJsonObjectWhateverANicknameHolds) {
    testing_support::TempDir dir;
    const auto log = dir / "relay.log";
    const uint16_t port = FreeUdpPort();
    const std::string command = std::string(RELAY_EXECUTABLE) + " --port " + std::to_string(port) +
                                " --log-format json --log-level debug > '" + log.string() + "' 2>&1";
    ChildProcess relay({"/bin/sh", "-c", "exec " + command});
    TestClient player("127.0.0.1:" + std::to_string(port));
    player.Start("2", "a \"b\" \\ c\td", 1500);
    ASSERT_TRUE(PumpUntil(
        {&player},
        [&] {
            if (!player.closed.empty()) {
                player.closed.clear();
                player.client.Connect();  // the process may take a moment to bind
            }
            return player.ready == 1;
        },
        5000ms));
    player.client.Disconnect();
    PumpUntil(
        {&player}, [] { return false; }, 200ms);
    relay.Signal(SIGTERM);
    EXPECT_EQ(relay.Wait(), 0);

    std::ifstream in(log);
    std::string line;
    int lines = 0;
    bool sawNickname = false;
    while (std::getline(in, line)) {
        ++lines;
        const auto parsed = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(parsed.is_object()) << line;
        EXPECT_TRUE(parsed["time"].is_string() && parsed["level"].is_string() &&
                    parsed["message"].is_string())
            << line;
        sawNickname = sawNickname || parsed["message"].get<std::string>().find("\"b\"") != std::string::npos;
    }
    EXPECT_GT(lines, 3);
    EXPECT_TRUE(sawNickname) << "the debug line of the player's Hello was not logged";
}

}  // namespace
}  // namespace relaytest
