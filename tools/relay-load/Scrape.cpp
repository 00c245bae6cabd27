// One HTTP GET through Beast, with a deadline.
#include "Scrape.h"

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace relayload {

std::optional<std::string> ScrapeMetrics(uint16_t port) {
    namespace asio = boost::asio;
    namespace beast = boost::beast;
    namespace http = beast::http;
    asio::io_context io;
    beast::tcp_stream stream(io);
    http::request<http::empty_body> request{http::verb::get, "/metrics", 11};
    request.set(http::field::host, "127.0.0.1");
    beast::flat_buffer buffer;
    http::response<http::string_body> response;
    bool ok = false;
    // Set once before the connect and not renewed, so connect, write and read share these 5 s.
    stream.expires_after(std::chrono::seconds(5));
    stream.async_connect(asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port),
                         [&](beast::error_code error) {
                             if (error) {
                                 return;
                             }
                             http::async_write(stream, request, [&](beast::error_code written, size_t) {
                                 if (written) {
                                     return;
                                 }
                                 http::async_read(stream, buffer, response,
                                                  [&](beast::error_code read, size_t) { ok = !read; });
                             });
                         });
    // Returns when no handler is left: after the read, or after the first step that failed, which
    // leaves ok false.
    io.run();
    if (!ok || response.result() != http::status::ok) {
        return std::nullopt;
    }
    return std::move(response.body());
}

}  // namespace relayload
