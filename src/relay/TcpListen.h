// Opening a TCP acceptor on a numeric IPv4 address, as the web port and the metrics port both do.
#pragma once

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <boost/asio/ip/tcp.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace relay {

// Binds and listens (port 0 picks a free one); false, logged with `what` the port is for, when the
// address is not numeric IPv4 or the port cannot be had. The acceptor is closed again on failure.
bool ListenTcp(boost::asio::ip::tcp::acceptor& acceptor, const std::string& bind, uint16_t port,
               std::string_view what);

}  // namespace relay
