// The layer under the relay's WebSocket stream: it passes everything through to the TCP (or TLS)
// stream and, once counting, shows each read's bytes to a FrameBudget; a read that breaks the budget
// completes with an error, so nothing more of the connection is read.
#pragma once

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <algorithm>
#include <optional>

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/websocket/teardown.hpp>
#include <boost/system/error_code.hpp>

#include "relay/FrameBudget.h"

namespace relay {

template <class Next>
class BudgetedStream {
  public:
    using executor_type = typename Next::executor_type;
    using next_layer_type = Next;

    template <class... Args>
    explicit BudgetedStream(Args&&... args) : next_(std::forward<Args>(args)...) {}

    executor_type get_executor() noexcept { return next_.get_executor(); }
    Next& next_layer() noexcept { return next_; }
    const Next& next_layer() const noexcept { return next_; }

    // Counts what is read from now on against the budget, which outlives the stream's reads.
    void Count(FrameBudget* budget) { budget_ = budget; }
    const std::optional<FrameBudget::Breach>& Breach() const { return breach_; }

    template <class Buffers, class Handler>
    void async_read_some(const Buffers& buffers, Handler&& handler) {
        next_.async_read_some(buffers, [this, buffers, handler = std::forward<Handler>(handler)](
                                           boost::system::error_code error, size_t size) mutable {
            if (budget_ != nullptr && size > 0) {
                size_t left = size;
                for (auto it = boost::asio::buffer_sequence_begin(buffers);
                     left > 0 && it != boost::asio::buffer_sequence_end(buffers); ++it) {
                    const boost::asio::const_buffer buffer(*it);
                    const size_t n = std::min(left, buffer.size());
                    left -= n;
                    if (!breach_) {
                        breach_ = budget_->Feed({static_cast<const uint8_t*>(buffer.data()), n},
                                                FrameBudget::Clock::now());
                    }
                }
                if (breach_ && !error) {
                    error = boost::system::errc::make_error_code(boost::system::errc::permission_denied);
                }
            }
            handler(error, size);
        });
    }

    template <class Buffers, class Handler>
    void async_write_some(const Buffers& buffers, Handler&& handler) {
        next_.async_write_some(buffers, std::forward<Handler>(handler));
    }

  private:
    Next next_;
    FrameBudget* budget_ = nullptr;
    std::optional<FrameBudget::Breach> breach_;
};

// The WebSocket close handshake's end, passed to the stream underneath.
template <class Next>
void teardown(boost::beast::role_type role, BudgetedStream<Next>& stream, boost::system::error_code& error) {
    using boost::beast::websocket::teardown;
    teardown(role, stream.next_layer(), error);
}

template <class Next, class Handler>
void async_teardown(boost::beast::role_type role, BudgetedStream<Next>& stream, Handler&& handler) {
    using boost::beast::websocket::async_teardown;
    async_teardown(role, stream.next_layer(), std::forward<Handler>(handler));
}

}  // namespace relay
