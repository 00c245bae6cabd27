// The relay client's wire in a browser: a WebSocket to the relay's "/relay", one protocol message per
// binary frame. The browser calls back between frames; what it reports waits in a queue for Poll, so
// the client sees it inside Service() as it does ENet's events.
#include <emscripten.h>
#include <emscripten/websocket.h>
#include <spdlog/spdlog.h>

#include <deque>
#include <vector>

#include "net/RelayWire.h"

namespace net {
namespace {

// The WebSocket close codes of the relay: this base plus the DisconnectReason.
constexpr unsigned short CLOSE_CODE_BASE = 4000;
constexpr unsigned short LEAVING_CLOSE_CODE =
    CLOSE_CODE_BASE + static_cast<int>(DisconnectReason::ClientLeaving);
constexpr unsigned short BROKEN_CLOSE_CODE = CLOSE_CODE_BASE + static_cast<int>(DisconnectReason::Unknown);

// clang-format off
// True when the browser would open a WebSocket to `address` rather than throw: a ws:// or wss:// URL
// without a fragment, and not ws:// from a secure page (mixed content).
EM_JS(int, CanOpenWebSocketJs, (const char* address), {
    const text = UTF8ToString(address);
    try {
        const url = new URL(text);
        const secure = typeof location != 'undefined' && location.protocol == 'https:';
        return (url.protocol == 'wss:' || (url.protocol == 'ws:' && !secure)) && !text.includes('#') ? 1 : 0;
    } catch (e) {
        return 0;
    }
});
// clang-format on

// The reason of a close code of the relay's; Unknown for any other code (1006: no close frame at all).
DisconnectReason ReasonOfCloseCode(unsigned short code) {
    const int reason = static_cast<int>(code) - CLOSE_CODE_BASE;
    const bool known = reason >= static_cast<int>(DisconnectReason::ClientLeaving) &&
                       reason <= static_cast<int>(DisconnectReason::Idle);
    return known ? static_cast<DisconnectReason>(reason) : DisconnectReason::Unknown;
}

class WebSocketWire;
// The wires of this page, for a goodbye when it goes.
std::vector<WebSocketWire*>& LiveWires() {
    static std::vector<WebSocketWire*> wires;
    return wires;
}

class WebSocketWire : public RelayWire {
  public:
    WebSocketWire() { LiveWires().push_back(this); }
    ~WebSocketWire() override {
        Drop();
        std::erase(LiveWires(), this);
    }
    // The page is going: the relay hears a goodbye now, not a broken connection it keeps a seat for.
    void SayGoodbye() {
        if (socket_ > 0) {
            emscripten_websocket_close(socket_, LEAVING_CLOSE_CODE, "leaving");
        }
    }

    WireOpen Open(const std::string& address, uint32_t timeoutMs) override {
        Drop();
        if (!CanOpenWebSocketJs(address.c_str())) {
            return WireOpen::InvalidAddress;
        }
        EmscriptenWebSocketCreateAttributes attributes;
        emscripten_websocket_init_create_attributes(&attributes);
        attributes.url = address.c_str();
        attributes.createOnMainThread = EM_TRUE;
        const EMSCRIPTEN_WEBSOCKET_T socket = emscripten_websocket_new(&attributes);
        if (socket <= 0) {
            return WireOpen::Failed;
        }
        socket_ = socket;
        secure_ = address.starts_with("wss://");
        emscripten_websocket_set_onopen_callback(socket_, this, OnOpen);
        emscripten_websocket_set_onmessage_callback(socket_, this, OnMessage);
        emscripten_websocket_set_onclose_callback(socket_, this, OnClose);
        state_ = State::Opening;
        keepsAlive_ = false;
        timeoutMs_ = timeoutMs;
        since_ = emscripten_get_now();
        return WireOpen::Started;
    }

    void Close() override {
        if (state_ == State::Open) {
            // The browser sends every frame queued before the close frame; the server answers with its
            // own, and the close event follows.
            emscripten_websocket_close(socket_, LEAVING_CLOSE_CODE, "leaving");
            state_ = State::Closing;
            since_ = emscripten_get_now();
        } else if (state_ == State::Opening) {
            Drop();
            events_.push_back({WireEvent::Type::Closed, {}, DisconnectReason::Unknown});
        }
    }

    void Drop() override {
        if (socket_ > 0) {
            // Deleting the socket detaches this wire's callbacks: nothing of it arrives afterwards.
            emscripten_websocket_close(socket_, LEAVING_CLOSE_CODE, "leaving");
            emscripten_websocket_delete(socket_);
            socket_ = 0;
        }
        state_ = State::Closed;
        events_.clear();
    }

    void Vanish() override {
        if (socket_ > 0) {
            // A close code that is not a goodbye: the relay counts it as a broken connection.
            emscripten_websocket_close(socket_, BROKEN_CLOSE_CODE, "gone");
            emscripten_websocket_delete(socket_);
            socket_ = 0;
        }
        state_ = State::Closed;
        events_.clear();
    }

    bool Send(std::span<const uint8_t> bytes) override {
        if (state_ != State::Open || bytes.empty()) {
            return false;  // an empty frame is the relay's keep-alive, never a message
        }
        return emscripten_websocket_send_binary(socket_, const_cast<uint8_t*>(bytes.data()),
                                                static_cast<uint32_t>(bytes.size())) ==
               EMSCRIPTEN_RESULT_SUCCESS;
    }

    void Flush() override {}  // the browser sends each frame as it is queued

    std::string AddressOf(const std::string& host, uint16_t, uint16_t webPort) const override {
        if (webPort == 0) {
            return {};
        }
        return std::string(secure_ ? "wss://" : "ws://") + host + ":" + std::to_string(webPort) +
               std::string(WEBSOCKET_PATH);
    }

    std::optional<WireEvent> Poll() override {
        if (events_.empty()) {
            CheckSilence();
        }
        if (events_.empty()) {
            return std::nullopt;
        }
        WireEvent event = std::move(events_.front());
        events_.pop_front();
        return event;
    }

  private:
    enum class State { Closed, Opening, Open, Closing };

    // A connection that does not open, or does not finish closing, within the time-out is given up as
    // lost (a closing one as closed: it was leaving anyway). An open one is given up when it goes silent
    // that long, but only once the relay has shown it sends keep-alives (empty frames): the page never
    // sees the WebSocket pings, so without them an idle connection cannot be told from a silent one.
    void CheckSilence() {
        if (state_ == State::Closed || (state_ == State::Open && !keepsAlive_) ||
            emscripten_get_now() - since_ <= timeoutMs_) {
            return;
        }
        const State was = state_;
        spdlog::info("relay client: no answer from the server in {} ms", timeoutMs_);
        Drop();
        events_.push_back(
            {WireEvent::Type::Closed,
             {},
             was == State::Closing ? DisconnectReason::ClientLeaving : DisconnectReason::Unknown});
    }

    static EM_BOOL OnOpen(int, const EmscriptenWebSocketOpenEvent*, void* userData) {
        auto& wire = *static_cast<WebSocketWire*>(userData);
        if (wire.state_ == State::Opening) {
            wire.state_ = State::Open;
            wire.since_ = emscripten_get_now();
            wire.events_.push_back({WireEvent::Type::Opened, {}, DisconnectReason::Unknown});
        }
        return EM_TRUE;
    }

    static EM_BOOL OnMessage(int, const EmscriptenWebSocketMessageEvent* event, void* userData) {
        auto& wire = *static_cast<WebSocketWire*>(userData);
        if (wire.state_ == State::Open) {
            // Any frame, the keep-alive included, shows the server is there.
            wire.since_ = emscripten_get_now();
        }
        if (event->isText) {
            spdlog::warn("relay client: dropped a text frame from the server");
        } else if (event->numBytes == 0) {
            wire.keepsAlive_ = true;
        } else if (wire.state_ != State::Closed) {
            wire.events_.push_back({WireEvent::Type::Received,
                                    Bytes(event->data, event->data + event->numBytes),
                                    DisconnectReason::Unknown});
        }
        return EM_TRUE;
    }

    static EM_BOOL OnClose(int, const EmscriptenWebSocketCloseEvent* event, void* userData) {
        auto& wire = *static_cast<WebSocketWire*>(userData);
        const DisconnectReason reason = ReasonOfCloseCode(event->code);
        emscripten_websocket_delete(wire.socket_);
        wire.socket_ = 0;
        wire.state_ = State::Closed;
        wire.events_.push_back({WireEvent::Type::Closed, {}, reason});
        return EM_TRUE;
    }

    EMSCRIPTEN_WEBSOCKET_T socket_ = 0;
    State state_ = State::Closed;
    uint32_t timeoutMs_ = 0;
    bool secure_ = false;      // the page's relay is reached over TLS, and so are the others
    bool keepsAlive_ = false;  // an empty frame came: the relay sends one whenever it has been quiet
    double since_ = 0.0;       // when the state began, or the last frame arrived (emscripten_get_now, ms)
    std::deque<WireEvent> events_;
};

}  // namespace

std::unique_ptr<RelayWire> MakeRelayWire() {
    return std::make_unique<WebSocketWire>();
}

}  // namespace net

// Called by the page on `pagehide` when it is not kept for coming back (a reload, a closed tab): each
// open connection says goodbye, so the room hears a departure at once. A page that is only hidden,
// frozen or offline keeps its connection, or takes its session up again once it is back.
extern "C" EMSCRIPTEN_KEEPALIVE void tictactics_page_leaving() {
    for (net::WebSocketWire* wire : net::LiveWires()) {
        wire->SayGoodbye();
    }
}
