// A log line as JSON: the time in UTC, the level and the message, escaped so any text stays one line.
#include "relay/JsonLogFormatter.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/details/log_msg.h>

#include <chrono>
#include <iterator>

namespace relay {
namespace {

void AppendEscaped(spdlog::string_view_t text, spdlog::memory_buf_t& out) {
    auto to = std::back_inserter(out);
    for (const char c : text) {
        switch (c) {
            case '"':
                fmt::format_to(to, "\\\"");
                break;
            case '\\':
                fmt::format_to(to, "\\\\");
                break;
            case '\n':
                fmt::format_to(to, "\\n");
                break;
            case '\r':
                fmt::format_to(to, "\\r");
                break;
            case '\t':
                fmt::format_to(to, "\\t");
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    fmt::format_to(to, "\\u{:04x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                } else {
                    out.push_back(c);
                }
        }
    }
}

}  // namespace

void JsonLogFormatter::format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& out) {
    using namespace std::chrono;
    const auto since = message.time.time_since_epoch();
    const auto seconds = duration_cast<std::chrono::seconds>(since);
    const auto millis = duration_cast<milliseconds>(since - seconds).count();
    const std::time_t time = seconds.count();
    auto to = std::back_inserter(out);
    fmt::format_to(to, R"({{"time":"{:%Y-%m-%dT%H:%M:%S}.{:03}Z","level":")", fmt::gmtime(time), millis);
    const auto level = spdlog::level::to_string_view(message.level);
    out.append(level.data(), level.data() + level.size());
    fmt::format_to(to, R"(","logger":")");
    AppendEscaped(message.logger_name, out);
    fmt::format_to(to, R"(","message":")");
    AppendEscaped(message.payload, out);
    fmt::format_to(to, "\"}}\n");
}

std::unique_ptr<spdlog::formatter> JsonLogFormatter::clone() const {
    return std::make_unique<JsonLogFormatter>();
}

}  // namespace relay
