// The web build's files the relay serves over HTTP: a request's path resolved to a file inside one
// directory, never outside it, and the file's media type.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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
