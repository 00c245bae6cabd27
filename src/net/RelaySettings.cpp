// Parsing of the relay server address setting.
#include "net/RelaySettings.h"

#include <arpa/inet.h>

#include <charconv>

namespace net {

// Splits at the last colon and accepts only a dotted IPv4 host and a port from 1 to 65535;
// anything else gives nullopt.
std::optional<Endpoint> ParseServerAddress(std::string_view address) {
    auto colon = address.rfind(':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    std::string host(address.substr(0, colon));
    std::string_view portText = address.substr(colon + 1);
    unsigned port = 0;
    // from_chars takes no sign or leading space here, and end must reach the end of the text, so
    // "5055x" and an empty port both fail.
    auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    if (error != std::errc{} || end != portText.data() + portText.size() || port == 0 || port > 65535) {
        return std::nullopt;
    }
    // inet_pton knows no names, so localhost is replaced before the check.
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    in_addr parsed{};
    if (inet_pton(AF_INET, host.c_str(), &parsed) != 1) {
        return std::nullopt;
    }
    return Endpoint{host, static_cast<uint16_t>(port)};
}

}  // namespace net
