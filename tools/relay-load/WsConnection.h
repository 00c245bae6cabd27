// A WebSocket client connection of the load tool, on an io_context a client thread runs: connects and
// upgrades at "/relay", then hands each binary message up and sends queued ones in order.
#pragma once

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace relayload {

// Drives one client WebSocket through TCP connect and handshake, then keeps one read pending and
// sends queued messages one after another. The handlers hold a bare pointer to the object, so it
// must outlive its operations on the io_context. Nothing is locked: calls belong on the thread
// that runs that context. An owner hears onOpen after a good handshake, and onClosed at most once,
// whether opening failed or an open connection ended.
class WsConnection {
  public:
    using Bytes = std::shared_ptr<const std::vector<uint8_t>>;
    struct Handlers {
        std::function<void()> onOpen;
        std::function<void(std::span<const uint8_t>)> onMessage;
        std::function<void()> onClosed;  // it failed to open, or ended
    };

    WsConnection(boost::asio::io_context& io, uint16_t port, Handlers handlers)
        : ws_(io), port_(port), handlers_(std::move(handlers)) {}

    void Open() {
        auto& tcp = boost::beast::get_lowest_layer(ws_);
        tcp.expires_after(std::chrono::seconds(10));
        tcp.async_connect(Endpoint(), [this](boost::beast::error_code error) {
            if (error) {
                Closed();
                return;
            }
            auto& connected = boost::beast::get_lowest_layer(ws_);
            // The WebSocket stream brings its own time-outs, set just below; the 10 s meant for
            // the connect would otherwise go on running under them.
            connected.expires_never();
            connected.socket().set_option(boost::asio::ip::tcp::no_delay(true), error);
            ws_.set_option(
                boost::beast::websocket::stream_base::timeout::suggested(boost::beast::role_type::client));
            ws_.async_handshake("127.0.0.1", "/relay", [this](boost::beast::error_code shaken) {
                if (shaken) {
                    Closed();
                    return;
                }
                ws_.binary(true);
                // Must precede onOpen, as Send drops messages while open_ is false and onOpen is
                // where an owner sends its first one.
                open_ = true;
                Read();
                handlers_.onOpen();
            });
        });
    }
    // Queues the message; nothing is sent unless open.
    void Send(Bytes bytes) {
        if (!open_) {
            return;
        }
        queue_.push_back(std::move(bytes));
        // A size of 1 means the queue was empty, so no write is running. Of three messages sent in
        // a row the first starts the write, and the other two follow from its completion handler;
        // Beast allows one write at a time.
        if (queue_.size() == 1) {
            Write();
        }
    }

  private:
    using Websocket = boost::beast::websocket::stream<boost::beast::tcp_stream>;

    boost::asio::ip::tcp::endpoint Endpoint() const {
        return {boost::asio::ip::make_address_v4("127.0.0.1"), port_};
    }
    void Read() {
        ws_.async_read(buffer_, [this](boost::beast::error_code error, size_t) {
            if (error) {
                Closed();
                return;
            }
            const auto data = buffer_.cdata();
            // The span points into buffer_, so it holds just for this call; a handler that keeps
            // the bytes must copy them.
            handlers_.onMessage({static_cast<const uint8_t*>(data.data()), data.size()});
            buffer_.consume(buffer_.size());
            Read();
        });
    }
    void Write() {
        // async_write does not copy the bytes, so the entry is popped in the completion handler,
        // not here.
        ws_.async_write(boost::asio::buffer(*queue_.front()), [this](boost::beast::error_code error, size_t) {
            if (error) {
                Closed();
                return;
            }
            queue_.pop_front();
            if (!queue_.empty()) {
                Write();
            }
        });
    }
    void Closed() {
        open_ = false;
        queue_.clear();
        // A pending read and a pending write can both fail when the connection ends; closed_ lets
        // the first of them report it.
        if (!closed_) {
            closed_ = true;
            handlers_.onClosed();
        }
    }

    Websocket ws_;
    uint16_t port_;
    Handlers handlers_;
    boost::beast::flat_buffer buffer_;
    std::deque<Bytes> queue_;
    bool open_ = false;
    bool closed_ = false;
};

}  // namespace relayload
