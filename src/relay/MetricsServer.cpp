// The metrics port: an Asio io_context of its own, polled once per pass of the server; one request per
// connection, answered and closed.
#include "relay/MetricsServer.h"

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <spdlog/spdlog.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "relay/MetricsText.h"
#include "relay/TcpListen.h"

namespace relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using ErrorCode = beast::error_code;

// A scraper sends one small request at once; anything slower or larger is no scraper.
constexpr auto REQUEST_TIMEOUT = std::chrono::seconds(5);
// A longer header makes the parser fail, and the connection is then dropped without a response.
constexpr size_t MAX_REQUEST_HEADER_BYTES = 8 * 1024;
// Connections at once: scrapers are few, and the port is the operator's only.
constexpr size_t MAX_CONNECTIONS = 16;
// Bounds one Poll, so a busy metrics port cannot hold up the loop it shares with the relay.
constexpr size_t HANDLERS_PER_POLL = 256;

}  // namespace

// The member order matters. The acceptor is built on io, so it must come after it and be destroyed
// before it. Destroying io also destroys the handlers still waiting in it, and with them their
// Exchange objects, whose destructors decrement open; open must therefore be declared before io.
struct MetricsServer::State {
    explicit State(Pages pages) : pages(std::move(pages)) {}

    Pages pages;
    size_t open = 0;
    uint64_t requests = 0;
    asio::io_context io{1};
    tcp::acceptor acceptor{io};

    void Accept();
};

namespace {

// One connection from accept to close. Nothing but the pending handler's shared pointer keeps it
// alive, so when a handler ends without starting another operation, the object goes, the socket
// closes and its place under MAX_CONNECTIONS is free again.
class Exchange : public std::enable_shared_from_this<Exchange> {
  public:
    Exchange(MetricsServer::State& state, tcp::socket socket) : state_(state), stream_(std::move(socket)) {
        ++state_.open;
    }
    ~Exchange() { --state_.open; }
    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    void Start() {
        parser_.header_limit(MAX_REQUEST_HEADER_BYTES);
        // Set once and not renewed, so reading the header and writing the response share the same
        // five seconds.
        stream_.expires_after(REQUEST_TIMEOUT);
        http::async_read_header(stream_, buffer_, parser_,
                                [self = shared_from_this()](const ErrorCode& error, size_t) {
                                    // On a timeout, a bad header or a lost peer nothing more is
                                    // started, which ends the exchange.
                                    if (!error) {
                                        self->Answer();
                                    }
                                });
    }

  private:
    void Answer() {
        // Counted before the page is built, so a /metrics page that reports Requests() includes
        // the request it answers.
        ++state_.requests;
        const auto& request = parser_.get();
        const std::string_view target(request.target().data(), request.target().size());
        // Without a '?' find gives npos and substr keeps the whole target; "/metrics?x=1" becomes
        // "/metrics".
        const std::string_view path = target.substr(0, target.find('?'));
        // Shared because async_write only refers to the message: the completion handler holds it
        // until the write is over.
        auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, 11);
        response->set(http::field::server, "tictactics-relay");
        response->set(http::field::cache_control, "no-store");
        response->set(http::field::content_type, "text/plain; charset=utf-8");
        // Tested before the path, so a POST gets 405 even for a path that does not exist.
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            response->result(http::status::method_not_allowed);
            response->set(http::field::allow, "GET, HEAD");
            response->body() = "only GET and HEAD\n";
        } else if (path == "/metrics") {
            response->set(http::field::content_type, beast::string_view(MetricsText::CONTENT_TYPE.data(),
                                                                        MetricsText::CONTENT_TYPE.size()));
            response->body() = state_.pages.metrics();
        } else if (path == "/healthz") {
            if (auto why = state_.pages.unwell()) {
                response->result(http::status::service_unavailable);
                response->body() = *why + "\n";
            } else {
                response->body() = "ok\n";
            }
        } else {
            response->result(http::status::not_found);
            response->body() = "/metrics and /healthz only\n";
        }
        response->keep_alive(false);
        // Sets Content-Length from the body, so it must run after the body is final and before
        // HEAD empties it: for "ok\n" both GET and HEAD announce 3.
        response->prepare_payload();
        if (request.method() == http::verb::head) {
            response->body().clear();  // the length stays the GET's
        }
        http::async_write(stream_, *response,
                          [self = shared_from_this(), response](const ErrorCode&, size_t) {
                              ErrorCode ignored;
                              self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
                              self->stream_.close();
                          });
    }

    MetricsServer::State& state_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    http::request_parser<http::empty_body> parser_;
};

}  // namespace

void MetricsServer::State::Accept() {
    acceptor.async_accept([this](const ErrorCode& error, tcp::socket socket) {
        // A closed acceptor must end the chain here, since accepting on it again would fail and
        // come back at once, over and over.
        if (error == asio::error::operation_aborted || !acceptor.is_open()) {
            return;
        }
        if (!error) {
            // With 16 exchanges open, the next connection is accepted and closed at once instead
            // of waiting in the listen queue.
            if (open >= MAX_CONNECTIONS) {
                ErrorCode ignored;
                socket.close(ignored);
            } else {
                std::make_shared<Exchange>(*this, std::move(socket))->Start();
            }
        }
        // Re-arms after a failed accept too; otherwise one passing error would end the service.
        Accept();
    });
}

MetricsServer::MetricsServer(Pages pages) : state_(std::make_unique<State>(std::move(pages))) {}

MetricsServer::~MetricsServer() {
    ErrorCode ignored;
    state_->acceptor.close(ignored);
    // No handler runs from here on; those still waiting are destroyed together with the
    // io_context.
    state_->io.stop();
}

bool MetricsServer::Listen(const std::string& bind, uint16_t port) {
    State& s = *state_;
    if (!ListenTcp(s.acceptor, bind, port, "metrics")) {
        return false;
    }
    // This only queues the first accept; connections are served once Poll runs.
    s.Accept();
    spdlog::info("relay: metrics at http://{}:{}/metrics, health at /healthz", bind, Port());
    return true;
}

uint16_t MetricsServer::Port() const {
    ErrorCode error;
    const auto endpoint = state_->acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

void MetricsServer::Poll() {
    State& s = *state_;
    // An io_context that ran out of work stays stopped until restarted, so a Poll made before
    // Listen would otherwise block later ones from running handlers.
    s.io.restart();
    // Ends at the first pass with nothing ready or after 256 handlers; what is left waits for the
    // next Poll.
    for (size_t i = 0; i < HANDLERS_PER_POLL && s.io.poll_one() > 0; ++i) {
    }
}

uint64_t MetricsServer::Requests() const {
    return state_->requests;
}

}  // namespace relay
