// A bare WebSocket (and HTTP) client for the relay's tests: connects to the web port, sends whatever
// frames a test wants and decodes what comes back, pumped from the test's thread like RawPeer.
#pragma once

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ErrorCodes.h"
#include "net/Protocol.h"

namespace relaytest {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

class WsPeer {
  public:
    // `source` is the loopback address to connect from (each attack has its own).
    explicit WsPeer(uint16_t port, std::string source = "127.0.0.1")
        : port_(port), source_(std::move(source)) {}

    // Connects and upgrades at `path`; false when either fails (the status of a refused upgrade in
    // refusedStatus).
    bool Connect(const std::string& path = "/relay",
                 std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
        if (!OpenTcp()) {
            return false;
        }
        bool done = false;
        beast::error_code result;
        ws_.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
        ws_.async_handshake(response_, "127.0.0.1", path, [&](const beast::error_code& error) {
            result = error;
            done = true;
        });
        if (!Run([&] { return done; }, timeout) || result) {
            refusedStatus = response_.result_int();
            return false;
        }
        ws_.binary(true);
        ReadNext();
        return true;
    }

    // The TCP connection alone, nothing sent on it.
    bool OpenTcp() {
        beast::error_code error;
        auto& socket = beast::get_lowest_layer(ws_).socket();
        socket.open(tcp::v4(), error);
        socket.bind(tcp::endpoint(asio::ip::make_address_v4(source_), 0), error);
        if (receiveBuffer_ > 0) {
            socket.set_option(asio::socket_base::receive_buffer_size(receiveBuffer_), error);
        }
        socket.connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port_), error);
        return !error;
    }
    // A small kernel receive buffer, set before connecting: a reader that stops fills it soon.
    void SetReceiveBuffer(int bytes) { receiveBuffer_ = bytes; }

    void Send(const net::Bytes& bytes, bool binary = true) {
        auto held = std::make_shared<net::Bytes>(bytes);
        writes_.push_back([this, held, binary] {
            ws_.binary(binary);
            ws_.async_write(asio::buffer(*held),
                            [this, held](const beast::error_code&, size_t) { WriteNext(); });
        });
        if (writes_.size() == 1) {
            writes_.front()();
        }
    }
    void Send(const net::ClientMessage& message) { Send(net::Encode(message)); }
    // The message split into frames of `pieces` bytes (the last takes the rest).
    void SendFragmented(const net::Bytes& bytes, size_t piece) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            const size_t n = std::min(piece, bytes.size() - at);
            beast::error_code error;
            ws_.write_some(at + n == bytes.size(), asio::buffer(bytes.data() + at, n), error);
            if (error) {
                return;
            }
        }
    }
    // Closes with the code and waits for the server's answer a moment.
    void Close(uint16_t code) {
        bool done = false;
        ws_.async_close(websocket::close_reason(code), [&](const beast::error_code&) { done = true; });
        Run([&] { return done || closed; }, std::chrono::seconds(3));
    }
    // The socket closed at once, as by a killed process.
    void Kill() {
        beast::error_code error;
        beast::get_lowest_layer(ws_).socket().close(error);
    }

    // Runs the connection until done() or the timeout; true if done() held.
    bool Pump(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
        return Run(done, timeout);
    }
    // Runs what is ready without waiting.
    void Poll() {
        io_.restart();
        io_.poll();
    }
    bool WaitClosed(std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return Pump([this] { return closed; }, timeout);
    }

    template <class T>
    size_t Count() const {
        return std::count_if(received.begin(), received.end(),
                             [](const net::ServerMessage& m) { return std::holds_alternative<T>(m); });
    }
    // The first message of the kind received; nullopt when there is none.
    template <class T>
    std::optional<T> First() const {
        for (const auto& m : received) {
            if (auto* found = std::get_if<T>(&m)) {
                return *found;
            }
        }
        return std::nullopt;
    }
    std::vector<net::ErrorCode> ErrorCodes() const { return ErrorCodesIn(received); }

    // Notes when the server closes a connection that never upgraded (the read sees the end).
    void WatchTcp() {
        beast::get_lowest_layer(ws_).async_read_some(
            asio::buffer(tcpByte_),
            [this](const beast::error_code& error, size_t) { closed = closed || error; });
    }

    std::vector<net::ServerMessage> received;
    size_t frames = 0;  // messages received, decodable or not (the relay's empty keep-alives among them)
    bool closed = false;
    std::optional<uint16_t> closeCode;  // the server's close frame's code, when it sent one
    unsigned refusedStatus = 0;

  private:
    bool Run(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            io_.restart();
            io_.run_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    void ReadNext() {
        ws_.async_read(buffer_, [this](const beast::error_code& error, size_t) {
            if (error) {
                closed = true;
                if (error == websocket::error::closed) {
                    closeCode = ws_.reason().code;
                }
                return;
            }
            ++frames;
            const auto data = buffer_.cdata();
            auto decoded = net::DecodeServerMessage(
                {static_cast<const uint8_t*>(data.data()), static_cast<size_t>(data.size())});
            if (auto* message = std::get_if<net::ServerMessage>(&decoded)) {
                received.push_back(std::move(*message));
            }
            buffer_.consume(buffer_.size());
            ReadNext();
        });
    }
    void WriteNext() {
        writes_.pop_front();
        if (!writes_.empty()) {
            writes_.front()();
        }
    }

    uint16_t port_;
    std::string source_;
    int receiveBuffer_ = 0;
    asio::io_context io_;
    websocket::stream<beast::tcp_stream> ws_{io_};
    beast::flat_buffer buffer_;
    websocket::response_type response_;
    std::deque<std::function<void()>> writes_;
    std::array<char, 1> tcpByte_{};
};

// One HTTP request on a connection of its own; the response, or nullopt when the server gave none within
// a few seconds.
inline std::optional<http::response<http::string_body>> HttpRequest(
    uint16_t port, http::verb method, const std::string& target,
    const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    asio::io_context io;
    beast::tcp_stream stream(io);
    http::request<http::empty_body> request{method, target, 11};
    request.set(http::field::host, "127.0.0.1");
    for (const auto& [name, value] : headers) {
        request.set(name, value);
    }
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.skip(method == http::verb::head);
    parser.body_limit(64 * 1024 * 1024);
    bool ok = false;
    stream.expires_after(std::chrono::seconds(5));
    stream.async_connect(
        tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port), [&](beast::error_code error) {
            if (error) {
                return;
            }
            http::async_write(stream, request, [&](beast::error_code written, size_t) {
                if (written) {
                    return;
                }
                http::async_read(stream, buffer, parser, [&](beast::error_code read, size_t) { ok = !read; });
            });
        });
    io.run();
    if (!ok) {
        return std::nullopt;
    }
    return parser.release();
}

}  // namespace relaytest
