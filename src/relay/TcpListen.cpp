// The bind and listen of a TCP port, and the reasons they fail.
#include "relay/TcpListen.h"

#include <spdlog/spdlog.h>

namespace relay {

// Parses the address, then opens, binds and listens, each stage after the open running only if the
// error code is still clear; accepting connections is left to the caller.
bool ListenTcp(boost::asio::ip::tcp::acceptor& acceptor, const std::string& bind, uint16_t port,
               std::string_view what) {
    namespace asio = boost::asio;
    boost::system::error_code error;
    const auto address = asio::ip::make_address_v4(bind, error);
    if (error) {
        spdlog::error("relay: {} bind address '{}' is not a numeric IPv4 address", what, bind);
        return false;
    }
    const asio::ip::tcp::endpoint endpoint(address, port);
    acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // Set before the bind, where it takes effect: a restarted server can then take a port
        // whose old connections linger in TIME_WAIT.
        acceptor.set_option(asio::socket_base::reuse_address(true), error);
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        spdlog::error("relay: cannot listen on {}:{} for {} ({})", bind, port, what, error.message());
        // Comes after the log line, since close overwrites the error.
        acceptor.close(error);
        return false;
    }
    return true;
}

}  // namespace relay
