// Loading and checking the web port's certificate and key.
#include "relay/TlsContext.h"

#include <fcntl.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <fmt/core.h>

namespace relay {
namespace {

namespace ssl = boost::asio::ssl;

// TLS 1.2's ciphers with forward secrecy and authenticated encryption; TLS 1.3 has only such ciphers.
constexpr const char* TLS12_CIPHERS =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
// Checked against the file's reported size before the buffer is allocated, so a wrong path to a
// huge file costs no memory.
constexpr size_t MAX_KEY_BYTES = 64 * 1024;

// The key file's bytes, read through one descriptor after checking what it is, so the file checked is
// the file read; empty with `error` set on refusal.
std::string ReadKeyFile(const std::string& path, std::string& error) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        error = fmt::format("cannot open the TLS key file {}: {}", path, std::strerror(errno));
        return {};
    }
    std::string bytes;
    struct stat status {};
    // Asks about the open descriptor rather than the path, which could name another file by now.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = fmt::format("the TLS key file {} is not a regular file", path);
    } else if ((status.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        error = fmt::format(
            "refusing the TLS key file {}: its group or others may open it (mode {:04o}); make it its "
            "owner's only: chmod 600 {}",
            path, status.st_mode & 07777, path);
    } else if (static_cast<size_t>(status.st_size) > MAX_KEY_BYTES) {
        error = fmt::format("the TLS key file {} is too large for a PEM key", path);
    } else {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t read = 0;
        // A read may return fewer bytes than asked, so it repeats until the size reported by fstat
        // is filled.
        while (read < bytes.size()) {
            const ssize_t n = ::read(descriptor, bytes.data() + read, bytes.size() - read);
            if (n <= 0) {
                break;
            }
            read += static_cast<size_t>(n);
        }
        // Cuts off the unfilled tail when the file ended before its reported size.
        bytes.resize(read);
    }
    ::close(descriptor);
    return bytes;
}

// "CN=relay.example.org, valid until Apr  3 12:00:00 2027 GMT".
std::string Describe(SSL_CTX* context) {
    // A borrowed pointer: the context still owns the certificate, so it is not freed here.
    X509* certificate = SSL_CTX_get0_certificate(context);
    if (certificate == nullptr) {
        return "no certificate";
    }
    BIO* out = BIO_new(BIO_s_mem());
    // Clearing the ESC_MSB flag leaves non-ASCII letters of the name as they are instead of
    // escaping them.
    X509_NAME_print_ex(out, X509_get_subject_name(certificate), 0, XN_FLAG_ONELINE & ~ASN1_STRFLGS_ESC_MSB);
    BIO_puts(out, ", valid until ");
    ASN1_TIME_print(out, X509_get0_notAfter(certificate));
    char* data = nullptr;
    const long size = BIO_get_mem_data(out, &data);
    // The data pointer leads into the BIO's own buffer, so the text is copied out before BIO_free
    // releases it.
    std::string text(data, static_cast<size_t>(size));
    BIO_free(out);
    return text;
}

}  // namespace

// Works in stages, and the first failure returns with error set and context null. The context is
// handed to the result only at the end, so a caller never receives one that is half loaded.
TlsContext LoadTlsContext(const std::string& certificateFile, const std::string& keyFile) {
    TlsContext result;
    auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
    SSL_CTX* native = context->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_options(native,
                        SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
    // This list governs TLS 1.2 only; OpenSSL configures the TLS 1.3 suites separately.
    SSL_CTX_set_cipher_list(native, TLS12_CIPHERS);

    boost::system::error_code error;
    context->use_certificate_chain_file(certificateFile, error);
    if (error) {
        result.error =
            fmt::format("cannot load the TLS certificate {}: {}", certificateFile, error.message());
        return result;
    }
    std::string key = ReadKeyFile(keyFile, result.error);
    // The error text decides, not an empty key: an empty file is read without error and is refused
    // by the PEM parsing below.
    if (!result.error.empty()) {
        return result;
    }
    context->use_private_key(boost::asio::buffer(key), ssl::context::pem, error);
    // Wiped before the error is looked at, so the bytes are cleared whether or not the key was
    // accepted.
    OPENSSL_cleanse(key.data(), key.size());
    if (error) {
        result.error = fmt::format("cannot load the TLS key {}: {}", keyFile, error.message());
        return result;
    }
    if (SSL_CTX_check_private_key(native) != 1) {
        result.error =
            fmt::format("the TLS key {} does not belong to the certificate {}", keyFile, certificateFile);
        return result;
    }
    result.certificate = Describe(native);
    result.context = std::move(context);
    return result;
}

}  // namespace relay
