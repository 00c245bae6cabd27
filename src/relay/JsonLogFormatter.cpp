// A log line as JSON: the time in UTC, the level and the message, escaped so any text stays one line.
#include "relay/JsonLogFormatter.h"

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/details/log_msg.h>

#include <chrono>
#include <iterator>

namespace relay {
namespace {

// The length of the well-formed UTF-8 sequence starting text[at] (a multi-byte one), or 0.
size_t Utf8Length(spdlog::string_view_t text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    size_t length = 0;
    unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        low = lead == 0xe0 ? 0xa0 : 0x80;   // no overlong forms
        high = lead == 0xed ? 0x9f : 0xbf;  // no surrogates
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        low = lead == 0xf0 ? 0x90 : 0x80;
        high = lead == 0xf4 ? 0x8f : 0xbf;  // nothing past U+10FFFF
    } else {
        return 0;
    }
    if (at + length > text.size() || byte(at + 1) < low || byte(at + 1) > high) {
        return 0;
    }
    for (size_t i = at + 2; i < at + length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xbf) {
            return 0;
        }
    }
    return length;
}

// A JSON string's content: quotes, backslashes and control characters escaped, and any byte that is not
// part of well-formed UTF-8 replaced by U+FFFD, so a collector never sees a line it cannot read.
void AppendEscaped(spdlog::string_view_t text, spdlog::memory_buf_t& out) {
    auto to = std::back_inserter(out);
    for (size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (static_cast<unsigned char>(c) >= 0x80) {
            const size_t length = Utf8Length(text, at);
            if (length == 0) {
                fmt::format_to(to, "\\ufffd");
            } else {
                out.append(text.data() + at, text.data() + at + length);
                at += length - 1;
            }
            continue;
        }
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
                    fmt::format_to(to, "\\u{:04x}", static_cast<unsigned>(c));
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
