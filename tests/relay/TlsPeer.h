// TLS for the relay's tests: certificates made by the openssl program in a directory of the test's own,
// and a WebSocket peer over TLS that reports the certificate the relay presented.
#pragma once

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <gtest/gtest.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "net/Protocol.h"
#include "support/TempDir.h"

namespace relaytest {

// A self-signed certificate for 127.0.0.1 with this common name, and its key readable by its owner only;
// false when the openssl program failed.
inline bool MakeCertificate(const std::filesystem::path& certificate, const std::filesystem::path& key,
                            const std::string& commonName) {
    const std::string command =
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj /CN=" +
        commonName + " -addext subjectAltName=IP:127.0.0.1 -keyout '" + key.string() + "' -out '" +
        certificate.string() + "' 2>/dev/null";
    return std::system(command.c_str()) == 0 && ::chmod(key.c_str(), 0600) == 0;
}

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

// A WebSocket over TLS to the relay's web port, pumped from the test's thread. It trusts any
// certificate: what the relay presented is reported by PresentedName.
class TlsPeer {
  public:
    // `maxVersion` caps the TLS versions offered (TLS1_1_VERSION, say); 0: any.
    explicit TlsPeer(uint16_t port, int maxVersion = 0) : port_(port) {
        tls_.set_verify_mode(asio::ssl::verify_none);
        if (maxVersion != 0) {
            // On the connection itself: it took the context's settings when it was made.
            SSL* ssl = ws_.next_layer().native_handle();
            SSL_set_security_level(ssl, 0);  // lets the old versions be offered at all
            SSL_set_min_proto_version(ssl, 0);
            SSL_set_max_proto_version(ssl, maxVersion);
        }
    }

    // The TCP connection, the TLS handshake, the upgrade at /relay; false when any of them failed.
    bool Connect() {
        beast::error_code error;
        beast::get_lowest_layer(ws_).socket().connect(
            asio::ip::tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), port_), error);
        if (error) {
            return false;
        }
        std::optional<beast::error_code> result;
        ws_.next_layer().async_handshake(asio::ssl::stream_base::client, [&](const beast::error_code& e) {
            if (e) {
                result = e;
                return;
            }
            ws_.async_handshake("127.0.0.1", "/relay",
                                [&](const beast::error_code& upgraded) { result = upgraded; });
        });
        if (!Pump([&] { return result.has_value(); }, std::chrono::seconds(5)) || *result) {
            return false;
        }
        ws_.binary(true);
        ReadNext();
        return true;
    }

    // The common name of the certificate the relay presented; empty before a handshake.
    std::string PresentedName() {
        X509* certificate = SSL_get1_peer_certificate(ws_.next_layer().native_handle());
        if (certificate == nullptr) {
            return {};
        }
        char name[256] = {};
        X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof name);
        X509_free(certificate);
        return name;
    }

    void Send(const net::ClientMessage& message) {
        auto held = std::make_shared<net::Bytes>(net::Encode(message));
        bool done = false;
        ws_.async_write(asio::buffer(*held),
                        [&done, held](const beast::error_code&, size_t) { done = true; });
        Pump([&] { return done; });
    }

    // Runs the connection until done() or the timeout; true if done() held.
    bool Pump(const std::function<bool()>& done,
              std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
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

    template <class T>
    std::vector<T> All() const {
        std::vector<T> found;
        for (const auto& m : received) {
            if (auto* message = std::get_if<T>(&m)) {
                found.push_back(*message);
            }
        }
        return found;
    }

    std::vector<net::ServerMessage> received;
    bool closed = false;

  private:
    void ReadNext() {
        ws_.async_read(buffer_, [this](const beast::error_code& error, size_t) {
            if (error) {
                closed = true;
                return;
            }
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

    uint16_t port_;
    asio::io_context io_;
    asio::ssl::context tls_{asio::ssl::context::tls_client};
    websocket::stream<beast::ssl_stream<beast::tcp_stream>> ws_{io_, tls_};
    beast::flat_buffer buffer_;
};

}  // namespace relaytest
