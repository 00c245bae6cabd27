// The WebSocket transport: an Asio io_context run in short steps from Poll, one session per TCP
// connection (HTTP requests, then the WebSocket it may become), and events queued for Poll to report.
#include "relay/WebSocketTransport.h"

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <poll.h>
#include <spdlog/spdlog.h>
#include <sys/resource.h>
#include <unistd.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <array>
#include <deque>
#include <functional>
#include <sstream>
#include <unordered_map>
#include <vector>

#include "relay/LogLimiter.h"
#include "relay/TcpListen.h"
#include "relay/TlsContext.h"
#include "relay/WebSocketTransportStream.h"

namespace relay {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;
using ErrorCode = beast::error_code;
using Clock = std::chrono::steady_clock;

constexpr std::string_view ENDPOINT = net::WEBSOCKET_PATH;
// Handlers run per pass at most, so a flood on one connection cannot hold the pass.
constexpr size_t HANDLERS_PER_PASS = 4096;
// Descriptors kept free of WebSocket connections: ENet's socket, files being served, logs.
constexpr rlim_t SPARE_DESCRIPTORS = 64;
// How long the acceptor rests after a failed accept (out of descriptors, say) before it tries again.
constexpr auto ACCEPT_PAUSE = std::chrono::milliseconds(50);
// Sending a file (the game's wasm is megabytes) may take this long on a phone's network.
constexpr auto FILE_SEND_TIMEOUT = std::chrono::seconds(60);
// Files go out in chunks, so many downloads at once take a bounded share of each pass of the relay's
// thread and cannot delay the events relayed in it.
constexpr size_t FILE_CHUNK_BYTES = 64 * 1024;
constexpr size_t FILE_CHUNKS_PER_PASS = 8;
// An HTTP connection kept alive is answered with "Connection: close" once it is this old or has asked
// this much: a page's files take a few requests, and a trickle of them must not hold a slot for ever.
constexpr auto HTTP_CONNECTION_LIFETIME = std::chrono::seconds(10);
constexpr uint64_t HTTP_REQUESTS_PER_CONNECTION = 100;
// The kernel's send buffer of a connection: game messages are small, and a reader that stops reading
// should reach the queue cap soon rather than after megabytes of buffer.
constexpr int SEND_BUFFER_BYTES = 64 * 1024;
constexpr size_t MAX_REQUEST_HEADER_BYTES = 8 * 1024;
// A connection closed for its frames gets this long to take the close frame.
constexpr auto REFUSAL_WRITE_TIMEOUT = std::chrono::milliseconds(500);
// A page never sees pings (the browser answers them), so a connection that was sent nothing for this
// long gets an empty binary message: the client's sign of a live relay. Not a protocol message.
constexpr auto KEEP_ALIVE_INTERVAL = std::chrono::seconds(1);
constexpr auto KEEP_ALIVE_CHECK = std::chrono::milliseconds(250);

class Session;

struct PendingEvent {
    enum class Kind { Connected, Message, Disconnected };
    Kind kind;
    std::shared_ptr<Session> session;
    ConnectionId connection = 0;
    std::vector<uint8_t> bytes;
    bool flag = false;  // Message: well framed; Disconnected: graceful
};

// The soft limit of open files raised to the hard one; the soft limit it ends at.
rlim_t RaiseFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) {
        return 1024;
    }
    if (limit.rlim_cur < limit.rlim_max) {
        rlimit raised = limit;
        raised.rlim_cur = limit.rlim_max;
        if (setrlimit(RLIMIT_NOFILE, &raised) == 0) {
            limit = raised;
        }
    }
    return limit.rlim_cur;
}

// The ways a connection ends that are no fault of anyone's worth a warning: the peer left, went
// silent, or the relay closed it itself.
bool EndedByThePeer(const ErrorCode& error) {
    return error == asio::error::operation_aborted || error == beast::error::timeout ||
           error == asio::error::eof || error == asio::error::connection_reset ||
           error == asio::error::not_connected || error == asio::error::broken_pipe ||
           error == asio::ssl::error::stream_truncated;  // a TLS peer gone without saying so
}

std::shared_ptr<const std::vector<uint8_t>> Encoded(const net::ServerMessage& message) {
    return std::make_shared<const std::vector<uint8_t>>(net::Encode(message));
}

}  // namespace

// Members that sessions' destructors touch come first, so they outlive the io_context (whose end
// destroys the last sessions); members holding sockets come after it.
struct WebSocketTransport::State {
    State(WebSocketLimits limits, ConnectionNumbers& numbers, uint64_t& handshakesExpired)
        : limits(limits), numbers(numbers), handshakesExpired(handshakesExpired) {}

    WebSocketLimits limits;
    ConnectionNumbers& numbers;
    uint64_t& handshakesExpired;
    std::optional<WebFiles> files;
    std::shared_ptr<asio::ssl::context> tls;  // null: plain HTTP; each session holds the one it began with
    std::string certificateFile;
    std::string keyFile;
    size_t queuedBytes = 0;           // waiting to be sent, over every connection
    uint64_t refusedConnections = 0;  // closed at once: past the cap of all, or of their address
    size_t maxSockets = 0;
    std::unordered_map<std::string, uint32_t> perAddress;  // open TCP connections by IP address
    size_t sockets = 0;
    LogLimiter log{20};
    bool listening = false;
    bool woken = false;
    bool wakeArmed = false;
    int wakeDescriptor = -1;
    Clock::time_point nextKeepAlive;

    asio::io_context io{1};
    tcp::acceptor acceptor{io};
    asio::steady_timer acceptPause{io};
    std::optional<asio::posix::stream_descriptor> wake;
    std::unordered_map<ConnectionId, std::shared_ptr<Session>> connections;  // upgraded, not gone
    std::vector<std::weak_ptr<Session>> all;                                 // every session, for shutdown
    std::vector<PendingEvent> pending;
    std::vector<PendingEvent> delivering;  // the events being delivered, while handlers may queue more
    std::vector<std::shared_ptr<Session>> keepAlive;  // reused by KeepAlive
    size_t fileChunks = 0;                            // file chunks sent in this pass
    std::deque<std::function<void()>> fileWaiting;    // file chunks waiting for a pass with room
    const std::shared_ptr<const std::vector<uint8_t>> empty = std::make_shared<const std::vector<uint8_t>>();

    void Accept();
    void KeepAlive(Clock::time_point now);
    void OnAccept(const ErrorCode& error, tcp::socket socket);
    void Warn(const std::string& line) {
        if (log.Allow(Clock::now())) {
            spdlog::warn("relay: {}{}", line, log.Note());
        }
    }
};

namespace {

// One TCP connection as the transport sees it, whether it speaks TLS or not; counted while it lives.
class Session : public std::enable_shared_from_this<Session> {
  public:
    using State = WebSocketTransport::State;

    Session(State& state, std::string host, std::string address)
        : state_(state), host_(std::move(host)), address_(std::move(address)) {
        ++state_.sockets;
        ++state_.perAddress[host_];
    }
    virtual ~Session() {
        --state_.sockets;
        if (auto it = state_.perAddress.find(host_); it != state_.perAddress.end() && --it->second == 0) {
            state_.perAddress.erase(it);
        }
    }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    const std::string& Address() const { return address_; }
    bool Dropped() const { return dropped_; }

    virtual void Start() = 0;
    // Queues one message; a connection not upgraded, closing or gone takes none.
    virtual void Send(std::shared_ptr<const std::vector<uint8_t>> bytes) = 0;
    // Sends the empty message when nothing else went out for a while.
    virtual void KeepAlive(Clock::time_point now) = 0;
    // Closes with the code once what is queued has gone.
    virtual void Close(uint16_t code) = 0;
    // Closes the socket at once and forgets the connection; its operations end, aborted.
    virtual void Abort() = 0;

    // Closes the socket at once; nothing more is reported.
    void Drop() {
        dropped_ = true;
        Abort();
    }

  protected:
    State& state_;
    std::string host_;
    std::string address_;
    bool dropped_ = false;
};

// One connection over `NextLayer`, TCP or TLS over TCP: the TLS handshake first when it is TLS, then
// HTTP requests (files, or the upgrade at the endpoint), then WebSocket messages.
template <class NextLayer>
class StreamSession final : public Session {
  public:
    static constexpr bool SECURE = std::is_same_v<NextLayer, TlsStream>;

    // `tls` is the context of a TLS connection, null for plain TCP.
    StreamSession(State& state, tcp::socket socket, std::shared_ptr<asio::ssl::context> tls, std::string host,
                  std::string address)
        : Session(state, std::move(host), std::move(address)),
          tls_(std::move(tls)),
          ws_(Layer(std::move(socket), tls_.get())) {}
    ~StreamSession() override { state_.queuedBytes -= queuedBytes_; }
    StreamSession(const StreamSession&) = delete;
    StreamSession& operator=(const StreamSession&) = delete;

    void Start() override {
        if constexpr (SECURE) {
            Tcp().expires_after(std::chrono::milliseconds(state_.limits.handshakeTimeoutMs));
            Stream().async_handshake(asio::ssl::stream_base::server, [self = Self()](const ErrorCode& error) {
                self->OnTlsHandshake(error);
            });
        } else {
            ReadRequest();
        }
    }

    void Send(std::shared_ptr<const std::vector<uint8_t>> bytes) override {
        if (connection_ == 0 || closing_ || gone_) {
            return;
        }
        if (queuedBytes_ + bytes->size() > state_.limits.maxQueuedBytes) {
            // A reader that does not read: it is dropped rather than let its queue grow.
            state_.Warn(fmt::format("closing #{} ({}): it does not read ({} bytes wait for it)", connection_,
                                    address_, queuedBytes_));
            Gone(false);
            return;
        }
        queuedBytes_ += bytes->size();
        state_.queuedBytes += bytes->size();
        queue_.push_back(std::move(bytes));
        lastSent_ = Clock::now();
        if (!writing_) {
            Write();
        }
    }

    void KeepAlive(Clock::time_point now) override {
        CheckFrames(now);
        if (now - lastSent_ >= KEEP_ALIVE_INTERVAL) {
            Send(state_.empty);
        }
    }

    void Close(uint16_t code) override {
        if (closing_ || gone_) {
            return;
        }
        closing_ = true;
        closeCode_ = code;
        if (!writing_) {
            StartClose();
        }
    }

    void Abort() override {
        gone_ = true;
        state_.connections.erase(connection_);
        ErrorCode ignored;
        Tcp().socket().shutdown(tcp::socket::shutdown_both, ignored);
        Tcp().close();
    }

  private:
    static NextLayer Layer(tcp::socket socket, asio::ssl::context* tls) {
        if constexpr (SECURE) {
            return NextLayer(std::move(socket), *tls);
        } else {
            return NextLayer(std::move(socket));
        }
    }
    std::shared_ptr<StreamSession> Self() {
        return std::static_pointer_cast<StreamSession>(shared_from_this());
    }
    // What HTTP is read from and written to: the TCP stream, or the TLS stream over it.
    NextLayer& Stream() { return ws_.next_layer().next_layer(); }
    // The TCP stream underneath, whose deadlines bound every step.
    beast::tcp_stream& Tcp() { return beast::get_lowest_layer(ws_); }

    void OnTlsHandshake(const ErrorCode& error) {
        if (error) {
            if (error == beast::error::timeout) {
                ++state_.handshakesExpired;
            } else if (!EndedByThePeer(error)) {
                // Scanners and plain HTTP on the TLS port: common, and worth a line at debug only.
                spdlog::debug("relay: TLS handshake with {} failed: {}", address_, error.message());
            }
            Abort();
            return;
        }
        ReadRequest();
    }

    void ReadRequest() {
        parser_.emplace();
        parser_->header_limit(MAX_REQUEST_HEADER_BYTES);
        Tcp().expires_after(std::chrono::milliseconds(state_.limits.handshakeTimeoutMs));
        http::async_read_header(Stream(), buffer_, *parser_,
                                [self = Self()](const ErrorCode& error, size_t) { self->OnRequest(error); });
    }

    void OnRequest(const ErrorCode& error) {
        if (error) {
            if (error == beast::error::timeout && requests_ == 0) {
                ++state_.handshakesExpired;
                spdlog::debug("relay: {} sent no request within {} ms", address_,
                              state_.limits.handshakeTimeoutMs);
            } else if (error != http::error::end_of_stream && !EndedByThePeer(error)) {
                state_.Warn(fmt::format("refused a request from {}: {}", address_, error.message()));
                Reply(Refusal(http::status::bad_request, "bad request"), false);
                return;
            }
            Abort();
            return;
        }
        ++requests_;
        const auto& request = parser_->get();
        const bool hasBody = parser_->content_length().value_or(0) > 0 || parser_->chunked();
        const bool keepAlive = request.keep_alive() && !hasBody && requests_ < HTTP_REQUESTS_PER_CONNECTION &&
                               Clock::now() - opened_ < HTTP_CONNECTION_LIFETIME;
        const std::string_view target(request.target().data(), request.target().size());
        const std::string_view path = target.substr(0, target.find('?'));
        if (websocket::is_upgrade(request)) {
            if (path != ENDPOINT) {
                Reply(Refusal(http::status::not_found, "no WebSocket endpoint here"), false);
                return;
            }
            if (hasBody) {
                // What follows the request would be taken for frames.
                Reply(Refusal(http::status::bad_request, "an upgrade has no body"), false);
                return;
            }
            Upgrade();
            return;
        }
        if (request.method() != http::verb::get && request.method() != http::verb::head) {
            auto response = Refusal(http::status::method_not_allowed, "only GET and HEAD");
            response.set(http::field::allow, "GET, HEAD");
            Reply(std::move(response), false);
            return;
        }
        if (path == ENDPOINT) {
            auto response = Refusal(http::status::upgrade_required, "WebSocket only");
            response.set(http::field::upgrade, "websocket");
            Reply(std::move(response), keepAlive);
            return;
        }
        if (!state_.files) {
            Reply(Refusal(http::status::not_found, "not found"), keepAlive);
            return;
        }
        const auto field = [&](http::field name) {
            const auto value = request[name];
            return std::string_view(value.data(), value.size());
        };
        ServeFile({target, field(http::field::accept_encoding), field(http::field::if_none_match)},
                  request.method() == http::verb::head, keepAlive);
    }

    void ServeFile(const WebFiles::Request& asked, bool head, bool keepAlive) {
        const WebFiles::Response found = state_.files->Respond(asked);
        if (found.status == 304) {
            http::response<http::empty_body> response{http::status::not_modified, 11};
            Describe(response, found.type, found.headers);
            response.keep_alive(keepAlive);
            SendResponse(std::move(response), keepAlive, FILE_SEND_TIMEOUT);
            return;
        }
        if (found.status != 200) {
            if (found.status == 403) {
                state_.Warn(fmt::format("refused a path outside the web directory from {}", address_));
            }
            Reply(Refusal(static_cast<http::status>(found.status), found.status == 403   ? "forbidden"
                                                                   : found.status == 400 ? "bad request"
                                                                                         : "not found"),
                  keepAlive);
            return;
        }
        auto file = std::make_shared<FileSend>();
        ErrorCode error;
        file->file.open(found.file.c_str(), beast::file_mode::scan, error);
        const uint64_t size = error ? 0 : file->file.size(error);
        if (error) {
            Reply(Refusal(http::status::forbidden, "forbidden"), keepAlive);
            return;
        }
        http::response<http::empty_body> response{http::status::ok, 11};
        Describe(response, found.type, found.headers);
        response.content_length(size);
        response.keep_alive(keepAlive);
        if (head) {
            SendResponse(std::move(response), keepAlive, FILE_SEND_TIMEOUT);
            return;
        }
        file->left = size;
        file->keepAlive = keepAlive;
        auto held = std::make_shared<http::response<http::empty_body>>(std::move(response));
        Tcp().expires_after(FILE_SEND_TIMEOUT);  // the whole file's, chunks and waits included
        http::async_write(Stream(), *held, [self = Self(), held, file](const ErrorCode& written, size_t) {
            if (written) {
                self->Abort();
            } else {
                self->SendChunk(file);
            }
        });
    }

    // A file being sent: what is left of it, in chunks, each when the pass has room for it.
    struct FileSend {
        beast::file file;
        uint64_t left = 0;
        bool keepAlive = false;
        std::vector<char> chunk;
    };

    void SendChunk(const std::shared_ptr<FileSend>& file) {
        if (gone_) {
            return;
        }
        if (file->left == 0) {
            if (file->keepAlive) {
                ReadRequest();
            } else {
                Abort();
            }
            return;
        }
        if (state_.fileChunks >= FILE_CHUNKS_PER_PASS) {
            state_.fileWaiting.push_back([self = Self(), file] { self->SendChunk(file); });
            return;
        }
        ++state_.fileChunks;
        file->chunk.resize(static_cast<size_t>(std::min<uint64_t>(file->left, FILE_CHUNK_BYTES)));
        ErrorCode error;
        const size_t read = file->file.read(file->chunk.data(), file->chunk.size(), error);
        if (error || read == 0) {
            Abort();  // the file shrank or went: the answer cannot be completed
            return;
        }
        file->left -= read;
        asio::async_write(Stream(), asio::buffer(file->chunk.data(), read),
                          [self = Self(), file](const ErrorCode& written, size_t) {
                              if (written) {
                                  self->Abort();
                              } else {
                                  self->SendChunk(file);
                              }
                          });
    }

    // The headers every reply carries: the cross-origin isolation the game's threads need, the type.
    template <class Response>
    static void Describe(Response& response, std::string_view type) {
        response.set(http::field::server, "tictactics-relay");
        response.set(http::field::content_type, beast::string_view(type.data(), type.size()));
        response.set("Cross-Origin-Opener-Policy", "same-origin");
        response.set("Cross-Origin-Embedder-Policy", "require-corp");
        response.set("Cross-Origin-Resource-Policy", "same-origin");
        response.set("X-Content-Type-Options", "nosniff");
        response.set(http::field::cache_control, "no-cache");
    }
    // ... and a file's own: its encoding, validator and caching, chosen by WebFiles.
    template <class Response>
    static void Describe(Response& response, std::string_view type,
                         const std::vector<std::pair<std::string, std::string>>& headers) {
        Describe(response, type);
        for (const auto& [name, value] : headers) {
            response.set(name, value);
        }
    }

    static http::response<http::string_body> Refusal(http::status status, std::string_view text) {
        http::response<http::string_body> response{status, 11};
        Describe(response, "text/plain; charset=utf-8");
        response.body() = fmt::format("{} {}\n", static_cast<unsigned>(status), text);
        response.prepare_payload();
        return response;
    }

    void Reply(http::response<http::string_body> response, bool keepAlive) {
        response.keep_alive(keepAlive);
        SendResponse(std::move(response), keepAlive,
                     std::chrono::milliseconds(state_.limits.handshakeTimeoutMs));
    }

    template <class Response>
    void SendResponse(Response response, bool keepAlive, std::chrono::steady_clock::duration timeout) {
        auto held = std::make_shared<Response>(std::move(response));
        Tcp().expires_after(timeout);
        http::async_write(Stream(), *held, [self = Self(), held, keepAlive](const ErrorCode& error, size_t) {
            if (error || !keepAlive) {
                self->Abort();
            } else {
                self->ReadRequest();
            }
        });
    }

    void Upgrade() {
        Tcp().expires_never();  // the WebSocket's own timeouts take over
        websocket::stream_base::timeout timeouts{};
        timeouts.handshake_timeout = std::chrono::milliseconds(state_.limits.handshakeTimeoutMs);
        // No idle timeout of Beast's: CheckFrames pings and drops silent connections, counting only
        // signs of life, and Beast's idle timer made every relayed message dearer (about an eighth of
        // the relay's WebSocket ceiling).
        timeouts.idle_timeout = websocket::stream_base::none();
        timeouts.keep_alive_pings = false;
        ws_.set_option(timeouts);
        ws_.set_option(websocket::stream_base::decorator([](websocket::response_type& response) {
            response.set(http::field::server, "tictactics-relay");
        }));
        ws_.read_message_max(net::ENET_PACKET_LIMIT);
        ws_.auto_fragment(false);
        ws_.binary(true);
        // The request is handed over as bytes with whatever came after it (a client may send its Hello
        // in the same packet): Beast reads its frames from those first.
        std::ostringstream request;
        request << parser_->get();
        std::string bytes = std::move(request).str();
        const auto early = buffer_.cdata();
        bytes.append(static_cast<const char*>(early.data()), early.size());
        budget_ = FrameBudget(FrameLimits{}, Clock::now());
        budget_.Feed({static_cast<const uint8_t*>(early.data()), early.size()}, Clock::now());
        buffer_.consume(buffer_.size());
        ws_.next_layer().Count(&budget_);
        ws_.async_accept(asio::buffer(bytes),
                         [self = Self()](const ErrorCode& error) { self->OnUpgraded(error); });
    }

    void OnUpgraded(const ErrorCode& error) {
        if (error) {
            if (error == beast::error::timeout) {
                ++state_.handshakesExpired;
            } else {
                state_.Warn(fmt::format("refused an upgrade from {}: {}", address_, error.message()));
            }
            Abort();
            return;
        }
        if (gone_) {
            return;
        }
        buffer_.consume(buffer_.size());
        connection_ = state_.numbers.Next();
        state_.connections.emplace(connection_, shared_from_this());
        state_.pending.push_back({PendingEvent::Kind::Connected, shared_from_this(), connection_, {}, false});
        Read();
    }

    void Read() {
        ws_.async_read(buffer_, [self = Self()](const ErrorCode& error, size_t) { self->OnRead(error); });
    }

    void OnRead(const ErrorCode& error) {
        if (error) {
            OnReadError(error);
            return;
        }
        const auto data = buffer_.cdata();
        const auto* begin = static_cast<const uint8_t*>(data.data());
        state_.pending.push_back({PendingEvent::Kind::Message, shared_from_this(), connection_,
                                  std::vector<uint8_t>(begin, begin + data.size()), ws_.got_binary()});
        buffer_.consume(buffer_.size());
        Read();
    }

    void OnReadError(const ErrorCode& error) {
        if (const auto breach = ws_.next_layer().Breach()) {
            RefuseFrames(*breach);
            return;
        }
        if (error == websocket::error::closed) {
            const auto code = ws_.reason().code;
            Gone(code == websocket::close_code::normal ||
                 code == CloseCodeOf(net::DisconnectReason::ClientLeaving));
            return;
        }
        if (error == websocket::error::message_too_big) {
            state_.Warn(fmt::format("closed #{} ({}): a message over {} bytes", connection_, address_,
                                    net::ENET_PACKET_LIMIT));
        } else if (!EndedByThePeer(error)) {
            state_.Warn(fmt::format("closed #{} ({}): {}", connection_, address_, error.message()));
        }
        Gone(false);
    }

    void Write() {
        writing_ = true;
        ws_.async_write(asio::buffer(*queue_.front()),
                        [self = Self()](const ErrorCode& error, size_t) { self->OnWritten(error); });
    }

    void OnWritten(const ErrorCode& error) {
        writing_ = false;
        if (error) {
            Gone(false);
            return;
        }
        queuedBytes_ -= queue_.front()->size();
        state_.queuedBytes -= queue_.front()->size();
        queue_.pop_front();
        if (gone_) {
            return;
        }
        if (!queue_.empty()) {
            Write();
        } else if (closing_) {
            StartClose();
        }
    }

    // Closes with 1008 (policy) for frames past the budget: the frame written at once, nothing more read.
    void RefuseFrames(FrameBudget::Breach breach) {
        if (refused_ || gone_) {
            return;
        }
        refused_ = true;
        state_.Warn(fmt::format("closed #{} ({}): {}", connection_, address_, DescribeBreach(breach)));
        if (writing_) {
            Gone(false);  // a message is half sent: no room for a frame
            return;
        }
        static constexpr std::array<uint8_t, 4> CLOSE_POLICY{0x88, 0x02, 0x03, 0xf0};
        closing_ = true;
        writing_ = true;
        Tcp().expires_after(REFUSAL_WRITE_TIMEOUT);
        asio::async_write(Stream(), asio::buffer(CLOSE_POLICY), [self = Self()](const ErrorCode&, size_t) {
            self->writing_ = false;
            self->Gone(false);
        });
    }

    // The peer's signs of life: data messages and pongs, not pings or frames that finish nothing. One
    // silent that long is pinged; one that stays so is gone.
    void CheckFrames(Clock::time_point now) {
        if (connection_ == 0 || closing_ || gone_) {
            return;
        }
        if (const auto breach = budget_.Check(now)) {
            RefuseFrames(*breach);
            return;
        }
        const auto timeout = std::chrono::milliseconds(state_.limits.peerTimeoutMs);
        const auto silent = now - budget_.LastLife();
        if (silent > timeout) {
            Gone(false);
        } else if (silent > timeout / 2 && !pinging_) {
            pinging_ = true;
            ws_.async_ping(websocket::ping_data{},
                           [self = Self()](const ErrorCode&) { self->pinging_ = false; });
        }
    }

    void StartClose() {
        ws_.async_close(websocket::close_reason(closeCode_),
                        [self = Self()](const ErrorCode&) { self->Gone(false); });
    }

    // The connection has ended: reported once (unless dropped), and the socket closed.
    void Gone(bool graceful) {
        if (gone_) {
            return;
        }
        if (connection_ != 0 && !dropped_) {
            state_.pending.push_back(
                {PendingEvent::Kind::Disconnected, shared_from_this(), connection_, {}, graceful});
        }
        Abort();
    }

    std::shared_ptr<asio::ssl::context> tls_;  // before ws_, which refers to it
    websocket::stream<BudgetedStream<NextLayer>> ws_;
    FrameBudget budget_{FrameLimits{}, Clock::now()};
    bool refused_ = false;
    bool pinging_ = false;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::empty_body>> parser_;
    uint64_t requests_ = 0;
    Clock::time_point opened_ = Clock::now();
    ConnectionId connection_ = 0;  // 0 until upgraded
    std::deque<std::shared_ptr<const std::vector<uint8_t>>> queue_;
    size_t queuedBytes_ = 0;
    bool writing_ = false;
    bool closing_ = false;
    uint16_t closeCode_ = websocket::close_code::normal;
    bool gone_ = false;
    Clock::time_point lastSent_ = Clock::now();
};

}  // namespace

void WebSocketTransport::State::KeepAlive(Clock::time_point now) {
    nextKeepAlive = now + KEEP_ALIVE_CHECK;
    keepAlive.clear();
    for (const auto& [connection, session] : connections) {
        keepAlive.push_back(session);
    }
    for (const auto& session : keepAlive) {
        session->KeepAlive(now);  // may close it, so not while walking connections
    }
    keepAlive.clear();
}

void WebSocketTransport::State::Accept() {
    acceptor.async_accept(
        [this](const ErrorCode& error, tcp::socket socket) { OnAccept(error, std::move(socket)); });
}

void WebSocketTransport::State::OnAccept(const ErrorCode& error, tcp::socket socket) {
    if (!listening || error == asio::error::operation_aborted) {
        return;
    }
    if (error) {
        // Out of descriptors or the like: the connections waiting are taken once something is freed.
        Warn(fmt::format("accepting a connection failed: {}", error.message()));
        acceptPause.expires_after(ACCEPT_PAUSE);
        acceptPause.async_wait([this](const ErrorCode& waited) {
            if (!waited) {
                Accept();
            }
        });
        return;
    }
    ErrorCode ignored;
    const auto peer = socket.remote_endpoint(ignored);
    const std::string host = peer.address().to_string();
    const std::string address = fmt::format("{}:{}", host, peer.port());
    if (sockets >= maxSockets) {
        Warn(fmt::format("refused {}: {} connections are open, the most this process may hold", address,
                         sockets));
        ++refusedConnections;
        socket.close(ignored);
    } else if (auto it = perAddress.find(host);
               it != perAddress.end() && it->second >= limits.maxPerAddress) {
        Warn(fmt::format("refused {}: {} holds {} connections, its limit", address, host, it->second));
        ++refusedConnections;
        socket.close(ignored);
    } else {
        socket.set_option(tcp::no_delay(true), ignored);
        socket.set_option(asio::socket_base::send_buffer_size(SEND_BUFFER_BYTES), ignored);
        std::shared_ptr<Session> session;
        if (tls) {
            session =
                std::make_shared<StreamSession<TlsStream>>(*this, std::move(socket), tls, host, address);
        } else {
            session = std::make_shared<StreamSession<beast::tcp_stream>>(*this, std::move(socket), nullptr,
                                                                         host, address);
        }
        if (all.size() > 2 * sockets + 64) {
            std::erase_if(all, [](const std::weak_ptr<Session>& weak) { return weak.expired(); });
        }
        all.push_back(session);
        session->Start();
    }
    Accept();
}

WebSocketTransport::WebSocketTransport(WebSocketLimits limits, ConnectionNumbers& numbers,
                                       uint64_t& handshakesExpired)
    : state_(std::make_unique<State>(limits, numbers, handshakesExpired)) {}

WebSocketTransport::~WebSocketTransport() = default;

bool WebSocketTransport::Listen(const std::string& bind, uint16_t port) {
    State& s = *state_;
    const rlim_t files = RaiseFileLimit();
    const size_t room = files > SPARE_DESCRIPTORS * 2 ? files - SPARE_DESCRIPTORS : files / 2;
    s.maxSockets = s.limits.maxConnections == 0 ? room : std::min<size_t>(s.limits.maxConnections, room);
    if (!ListenTcp(s.acceptor, bind, port, "WebSocket")) {
        return false;
    }
    s.listening = true;
    s.Accept();
    spdlog::info("relay: WebSocket at {}://{}:{}{} ({} connections at most, {} per address){}",
                 s.tls ? "wss" : "ws", bind, Port(), ENDPOINT, s.maxSockets, s.limits.maxPerAddress,
                 s.files ? fmt::format(", serving {}", s.files->Root().string()) : std::string());
    return true;
}

bool WebSocketTransport::Listening() const {
    return state_->listening;
}

uint16_t WebSocketTransport::Port() const {
    ErrorCode error;
    const auto endpoint = state_->acceptor.local_endpoint(error);
    return error ? 0 : endpoint.port();
}

bool WebSocketTransport::UseTls(const std::string& certificateFile, const std::string& keyFile) {
    State& s = *state_;
    TlsContext loaded = LoadTlsContext(certificateFile, keyFile);
    if (!loaded.context) {
        spdlog::error("relay: {}", loaded.error);
        return false;
    }
    s.tls = std::move(loaded.context);
    s.certificateFile = certificateFile;
    s.keyFile = keyFile;
    spdlog::info("relay: TLS on the web port with the certificate {} ({})", certificateFile,
                 loaded.certificate);
    return true;
}

bool WebSocketTransport::ReloadTls() {
    State& s = *state_;
    if (!s.tls) {
        return true;
    }
    TlsContext loaded = LoadTlsContext(s.certificateFile, s.keyFile);
    if (!loaded.context) {
        spdlog::error("relay: the TLS files were not reloaded, the ones in use stay: {}", loaded.error);
        return false;
    }
    s.tls = std::move(loaded.context);
    spdlog::info("relay: TLS certificate reloaded from {} ({}); open connections keep theirs",
                 s.certificateFile, loaded.certificate);
    return true;
}

bool WebSocketTransport::Secure() const {
    return state_->tls != nullptr;
}

size_t WebSocketTransport::QueuedBytes() const {
    return state_->queuedBytes;
}

uint64_t WebSocketTransport::RefusedConnections() const {
    return state_->refusedConnections;
}

void WebSocketTransport::ServeFiles(WebFiles files) {
    state_->files = std::move(files);
}

void WebSocketTransport::WakeOn(int descriptor) {
    State& s = *state_;
    const int copy = ::dup(descriptor);  // the stream descriptor owns and closes its own copy
    if (copy < 0) {
        return;
    }
    s.wake.emplace(s.io, copy);
    s.wakeDescriptor = copy;
}

bool WebSocketTransport::Owns(ConnectionId connection) const {
    return state_->connections.contains(connection);
}

size_t WebSocketTransport::OpenSockets() const {
    return state_->sockets;
}

Transport::Clock::time_point WebSocketTransport::Poll(uint32_t timeoutMs, TransportEvents& events) {
    State& s = *state_;
    if (!s.listening) {
        return Clock::now();
    }
    s.woken = false;
    if (s.wake && !s.wakeArmed) {
        s.wakeArmed = true;
        s.wake->async_wait(asio::posix::descriptor_base::wait_read, [&s](const ErrorCode& error) {
            s.wakeArmed = false;
            s.woken = s.woken || !error;
        });
    }
    if (s.wake) {
        // Asio hears of readiness only when it changes: what arrived before the wait was armed is seen here.
        pollfd watched{s.wakeDescriptor, POLLIN, 0};
        s.woken = s.woken || (::poll(&watched, 1, 0) > 0 && (watched.revents & POLLIN) != 0);
    }
    s.fileChunks = 0;
    for (size_t waiting = s.fileWaiting.size(); waiting > 0 && s.fileChunks < FILE_CHUNKS_PER_PASS;
         --waiting) {
        auto next = std::move(s.fileWaiting.front());
        s.fileWaiting.pop_front();
        next();
    }
    // Each handler's events are delivered as soon as it has run, not after the pass's other reads: a
    // message read early in a busy pass is relayed at once.
    size_t delivered = 0;
    const auto deliver = [&s, &events, &delivered] {
        while (!s.pending.empty()) {
            std::swap(s.pending, s.delivering);
            for (auto& event : s.delivering) {
                ++delivered;
                if (event.session->Dropped()) {
                    continue;
                }
                switch (event.kind) {
                    case PendingEvent::Kind::Connected:
                        events.OnConnected(event.connection, event.session->Address());
                        break;
                    case PendingEvent::Kind::Message:
                        events.OnMessage(event.connection, event.bytes, event.flag);
                        break;
                    case PendingEvent::Kind::Disconnected:
                        events.OnDisconnected(event.connection, event.flag);
                        break;
                }
            }
            s.delivering.clear();
        }
    };
    const auto runReady = [&s, &deliver] {
        s.io.restart();
        for (size_t i = 0; i < HANDLERS_PER_PASS && s.io.poll_one() > 0; ++i) {
            deliver();
        }
    };
    runReady();
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (delivered == 0 && !s.woken && s.fileWaiting.empty() && Clock::now() < deadline) {
        s.io.restart();
        if (s.io.run_one_until(deadline) == 0) {
            break;
        }
        deliver();
        runReady();
    }
    const auto readEnd = Clock::now();
    if (readEnd >= s.nextKeepAlive) {
        s.KeepAlive(readEnd);
    }
    deliver();
    return readEnd;
}

void WebSocketTransport::Send(ConnectionId connection, const net::ServerMessage& message) {
    if (auto it = state_->connections.find(connection); it != state_->connections.end()) {
        const auto session = it->second;  // held: a send past the queue cap closes and forgets it
        session->Send(Encoded(message));
    }
}

void WebSocketTransport::SendToEach(std::span<const ConnectionId> connections,
                                    const net::ServerMessage& message) {
    std::shared_ptr<const std::vector<uint8_t>> bytes;  // encoded once, for the first receiver
    for (ConnectionId connection : connections) {
        if (auto it = state_->connections.find(connection); it != state_->connections.end()) {
            if (!bytes) {
                bytes = Encoded(message);
            }
            const auto session = it->second;
            session->Send(bytes);
        }
    }
}

void WebSocketTransport::Disconnect(ConnectionId connection, net::DisconnectReason reason) {
    if (auto it = state_->connections.find(connection); it != state_->connections.end()) {
        it->second->Close(CloseCodeOf(reason));
    }
}

void WebSocketTransport::Drop(ConnectionId connection, net::DisconnectReason) {
    if (auto it = state_->connections.find(connection); it != state_->connections.end()) {
        const auto session = it->second;
        session->Drop();  // forgets it
    }
}

void WebSocketTransport::Shutdown(net::DisconnectReason reason, uint32_t graceMs) {
    State& s = *state_;
    if (!s.listening) {
        return;
    }
    s.listening = false;
    ErrorCode ignored;
    s.acceptor.close(ignored);
    s.acceptPause.cancel();
    std::vector<std::shared_ptr<Session>> open;
    for (const auto& [connection, session] : s.connections) {
        open.push_back(session);
    }
    for (const auto& session : open) {
        session->Close(CloseCodeOf(reason));
    }
    const auto deadline = Clock::now() + std::chrono::milliseconds(graceMs);
    while (!s.connections.empty() && Clock::now() < deadline) {
        s.io.restart();
        s.io.run_one_until(deadline);
    }
    for (const auto& weak : s.all) {
        if (auto session = weak.lock()) {
            session->Drop();
        }
    }
    s.all.clear();
    s.fileWaiting.clear();
    s.wake.reset();
    s.io.restart();
    s.io.poll();  // the aborted operations end, and their sessions with them
    s.pending.clear();
    s.connections.clear();
}

}  // namespace relay
