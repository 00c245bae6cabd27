// The TLS side of the relay's web port: a server context made from a certificate chain and a private
// key in PEM files, speaking TLS 1.2 and 1.3 with forward-secret AEAD ciphers only.
#pragma once

#include <utility>  // before Asio: g++ 12 in C++20 needs it there

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>

namespace relay {

struct TlsContext {
    std::shared_ptr<boost::asio::ssl::context> context;  // null when the files were refused
    std::string error;                                   // why, when refused
    std::string certificate;  // what was loaded, for the log: the subject and its end of validity
};

// Loads the certificate chain and the key. Refuses a key file that its group or others may open (a
// secret is its owner's only), one that is no regular file, and a key that does not match the
// certificate. The key's bytes are wiped from memory once the context holds them; nothing of the key
// is ever written to the log.
TlsContext LoadTlsContext(const std::string& certificateFile, const std::string& keyFile);

}  // namespace relay
