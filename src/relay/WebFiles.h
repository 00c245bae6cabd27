// The web build's files the relay serves over HTTP: a request's path resolved to a file inside one
// directory, never outside it, and the file's media type.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace relay {

class WebFiles {
  public:
    // What a request's path comes to: a file to send, or the status of the refusal.
    struct Resolution {
        unsigned status = 404;       // 200, 400 (malformed), 403 (outside the directory), 404
        std::filesystem::path file;  // canonical, inside the directory, when status is 200
    };

    // The directory's files, "/" answered by index.html or else the directory's one .html page; nullopt
    // (logged) when it is not a directory.
    static std::optional<WebFiles> Open(const std::string& directory);

    // Resolves a request target ("/tictactics.wasm?v=2"): percent-decoded, any ".." segment, NUL byte
    // or bad escape refused, symbolic links followed only while they stay inside the directory. Only the
    // kinds of file a page loads are served, and no hidden one: the build's directory holds CMake's files
    // too.
    Resolution Resolve(std::string_view target) const;

    // What a GET or HEAD carries that changes the answer.
    struct Request {
        std::string_view target;
        std::string_view acceptEncoding;  // "br, gzip" and the like; empty: none
        std::string_view ifNoneMatch;     // the validators the browser holds; empty: none
    };
    // The whole answer but the body: the status, the file to send and the headers to send with it.
    struct Response {
        unsigned status = 404;       // 200, 304, or the refusal of Resolve
        std::filesystem::path file;  // 200: the file to send, a precompressed copy when one was chosen
        std::string_view type;       // the media type of the file asked for (not of its copy)
        std::vector<std::pair<std::string, std::string>> headers;
    };
    // Resolves the target and chooses what to send: the file's ".br" or ".gz" copy beside it when the
    // browser takes that encoding (and the copy is not older than the file), with Content-Encoding;
    // Vary: Accept-Encoding; a strong ETag of the bytes sent (their size and time), and 304 when the
    // browser holds it; Cache-Control "no-cache" (always revalidated, so a new build is seen at once)
    // except for names with a content hash ("tictactics.3fa9c2e1.wasm"), which never change and are
    // cached for a year.
    Response Respond(const Request& request) const;
    const std::filesystem::path& Root() const { return root_; }

  private:
    WebFiles(std::filesystem::path root, std::string index)
        : root_(std::move(root)), index_(std::move(index)) {}

    std::filesystem::path root_;  // canonical
    std::string index_;           // the page "/" answers with; empty when there is none
};

// The media type of a file a page loads, by its extension ("application/wasm" for .wasm); nullopt for
// other files, which are not served.
std::optional<std::string_view> MediaTypeOf(const std::filesystem::path& file);

}  // namespace relay
