// Bare WebSocket forwarder and clients for the baseline round trip over WebSocket.
#include "WsEchoBaseline.h"

#include "WsConnection.h"  // first: Asio wants <utility> before it

#include <spdlog/spdlog.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <unordered_map>

#include "EchoClient.h"

namespace relayload {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

using echo::Clock;
using echo::JOIN;
using echo::Message;

// Measures round trips over plain WebSocket by running a small forwarder and its clients in one
// process. The forwarder has a thread and io_context of its own; the clients are spread over
// shares, each with one io_context and one thread. A client joins when its connection opens, the
// forwarder links two sessions that join with the same value, and from then on passes each message
// to the partner. RunWsEchoPhase starts the forwarder first and stops it last, and adds up the
// clients' figures once their threads are joined.
WsConnection::Bytes Make(const Message& m) {
    auto bytes = m.Bytes();
    return std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end());
}

// The forwarder's side of one connection: pairs by its first message, then passes the rest on.
class ForwardSession : public std::enable_shared_from_this<ForwardSession> {
  public:
    // The map and the counter are kept by reference: they belong to the Forwarder and its caller
    // and are shared by its sessions.
    ForwardSession(tcp::socket socket, std::unordered_map<uint32_t, std::weak_ptr<ForwardSession>>& waiting,
                   std::atomic<int>& linkedPairs)
        : ws_(std::move(socket)), waiting_(waiting), linkedPairs_(linkedPairs) {}

    // Kept out of the constructor because shared_from_this needs a shared_ptr that already owns
    // the session.
    void Start() {
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
        ws_.binary(true);
        // The handlers' copies of self are what keep a session alive. After an error no new read
        // or write is started, so the session goes away with its last handler.
        ws_.async_accept([self = shared_from_this()](beast::error_code error) {
            if (!error) {
                self->ReadNext();
            }
        });
    }
    void Send(WsConnection::Bytes bytes) {
        queue_.push_back(std::move(bytes));
        // Starts a write just when none is running; later messages are picked up by WriteNext's
        // handler.
        if (queue_.size() == 1) {
            WriteNext();
        }
    }

  private:
    void ReadNext() {
        ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code error, size_t) {
            if (!error) {
                self->OnMessage();
                self->ReadNext();
            }
        });
    }
    void OnMessage() {
        const auto data = buffer_.cdata();
        std::span<const uint8_t> bytes{static_cast<const uint8_t*>(data.data()), data.size()};
        const Message m = Message::Read(bytes);
        if (m.kind != JOIN) {
            // Both sides hold the partner weakly, so a pair does not keep itself alive, and
            // messages for a partner that has gone are dropped.
            if (auto partner = partner_.lock()) {
                // Copied, since the partner's write may end long after buffer_ is consumed below.
                partner->Send(std::make_shared<const std::vector<uint8_t>>(bytes.begin(), bytes.end()));
            }
        } else if (auto it = waiting_.find(m.value); it == waiting_.end()) {
            // The first to join with a value waits in the map; the second finds it there, links
            // both directions and removes the entry.
            waiting_.emplace(m.value, weak_from_this());
        } else if (auto partner = it->second.lock()) {
            partner->partner_ = weak_from_this();
            partner_ = partner;
            waiting_.erase(it);
            // Counted on the forwarder's thread and read from the caller's, hence atomic.
            linkedPairs_.fetch_add(1);
        }
        buffer_.consume(buffer_.size());
    }
    void WriteNext() {
        ws_.async_write(asio::buffer(*queue_.front()),
                        [self = shared_from_this()](beast::error_code error, size_t) {
                            if (error) {
                                return;
                            }
                            self->queue_.pop_front();
                            if (!self->queue_.empty()) {
                                self->WriteNext();
                            }
                        });
    }

    websocket::stream<beast::tcp_stream> ws_;
    std::unordered_map<uint32_t, std::weak_ptr<ForwardSession>>& waiting_;
    std::atomic<int>& linkedPairs_;
    std::weak_ptr<ForwardSession> partner_;
    beast::flat_buffer buffer_;
    std::deque<WsConnection::Bytes> queue_;
};

// Accepts connections and runs their sessions, all on the thread that calls Run, so sessions may
// call each other and share waiting_ without a lock.
class Forwarder {
  public:
    explicit Forwarder(std::atomic<int>& linkedPairs)
        : acceptor_(io_, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)),
          linkedPairs_(linkedPairs) {
        Accept();
    }
    // The acceptor binds port 0, so the system picks a free port and the real number has to be
    // asked for.
    uint16_t Port() const { return acceptor_.local_endpoint().port(); }
    void Run(const std::atomic<bool>& stop) {
        while (!stop.load()) {
            // An io_context that ran out of work stays stopped until restarted. The 5 ms slices
            // let the loop see stop while the pending accept would keep a plain run() going.
            io_.restart();
            io_.run_for(5ms);
        }
    }

  private:
    void Accept() {
        acceptor_.async_accept([this](beast::error_code error, tcp::socket socket) {
            if (!error) {
                std::make_shared<ForwardSession>(std::move(socket), waiting_, linkedPairs_)->Start();
            }
            // Renewed after a failed accept too, so one bad connection does not end the accepting.
            Accept();
        });
    }

    asio::io_context io_{1};
    tcp::acceptor acceptor_;
    std::atomic<int>& linkedPairs_;
    std::unordered_map<uint32_t, std::weak_ptr<ForwardSession>> waiting_;
};

class BareWsClient : public echo::Client {
  public:
    // The handlers name connection_ while it is still being built, which works because they run
    // later, from the share's io_context, and not in this constructor.
    BareWsClient(asio::io_context& io, int index, uint16_t port, echo::Shared& shared)
        : Client(index, shared),
          connection_(io, port,
                      {[this] { connection_.Send(Make(JoinMessage())); },
                       [this](std::span<const uint8_t> bytes) {
                           if (auto pong = Receive(Message::Read(bytes))) {
                               connection_.Send(Make(*pong));
                           }
                       },
                       [] {}}) {
        connection_.Open();
    }

    // Sends the pings that are due.
    void Tick(Clock::time_point now) {
        for (const auto& ping : DuePings(now)) {
            connection_.Send(Make(ping));
        }
    }

  private:
    WsConnection connection_;
};

// io is declared first and so destroyed last, after the clients whose sockets depend on it.
struct ClientShare {
    asio::io_context io{1};
    std::vector<std::unique_ptr<BareWsClient>> clients;
};

}  // namespace

PhaseResult RunWsEchoPhase(const PhaseSettings& settings) {
    PhaseResult result;
    result.clients = settings.clients;
    std::atomic<int> linkedPairs{0};
    Forwarder forwarder(linkedPairs);
    std::atomic<bool> stopForwarder{false};
    std::thread forwarding([&] { forwarder.Run(stopForwarder); });

    const auto hardStop = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                             std::chrono::duration<double>(settings.timeLimitSeconds));
    echo::Shared shared;
    std::vector<std::unique_ptr<ClientShare>> shares;
    for (int i = 0; i < settings.threads; ++i) {
        shares.push_back(std::make_unique<ClientShare>());
    }
    for (int i = 0; i < settings.clients; ++i) {
        // Dividing by 2 keeps neighbours on one thread: with 4 threads, clients 6 and 7 go to
        // share 3, and 8 and 9 to share 0.
        auto& share = *shares[(i / 2) % settings.threads];
        share.clients.push_back(std::make_unique<BareWsClient>(share.io, i, forwarder.Port(), shared));
    }
    std::vector<std::thread> threads;
    for (auto& share : shares) {
        threads.emplace_back([&shared, &share] {
            while (!shared.done.load()) {
                share->io.restart();
                // At most 1 ms of network work between ticks, so due pings leave nearly on time
                // and shared.done is noticed soon.
                share->io.run_for(1ms);
                const auto now = Clock::now();
                for (auto& client : share->clients) {
                    client->Tick(now);
                }
            }
        });
    }
    echo::RunExchange(shared, linkedPairs, settings, hardStop);
    for (auto& thread : threads) {
        thread.join();
    }
    // Set after the client threads have ended, so the forwarder serves them up to their last
    // message.
    stopForwarder = true;
    forwarding.join();

    Clock::time_point lastReceive = shared.exchangeStart;
    for (auto& share : shares) {
        for (auto& client : share->clients) {
            echo::Add(result, *client, lastReceive);
        }
    }
    echo::Finish(result, linkedPairs.load(), shared.exchangeStart, lastReceive);
    return result;
}

}  // namespace relayload
