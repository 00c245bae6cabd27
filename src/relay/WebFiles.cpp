// Resolving request paths to the web build's files, and their media types.
#include "relay/WebFiles.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace relay {
namespace {

namespace fs = std::filesystem;

std::optional<int> HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return std::nullopt;
}

// "%2e" and the like decoded; nullopt for a malformed escape.
std::optional<std::string> PercentDecoded(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            result += text[i];
            continue;
        }
        if (i + 2 >= text.size()) {
            return std::nullopt;
        }
        const auto high = HexDigit(text[i + 1]);
        const auto low = HexDigit(text[i + 2]);
        if (!high || !low) {
            return std::nullopt;
        }
        result += static_cast<char>(*high * 16 + *low);
        i += 2;
    }
    return result;
}

bool Inside(const fs::path& root, const fs::path& file) {
    return std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

}  // namespace

std::optional<WebFiles> WebFiles::Open(const std::string& directory) {
    std::error_code error;
    const fs::path root = fs::canonical(directory, error);
    if (error || !fs::is_directory(root, error)) {
        spdlog::error("relay: --web {}: not a directory", directory);
        return std::nullopt;
    }
    std::string index;
    if (fs::is_regular_file(root / "index.html", error)) {
        index = "index.html";
    } else {
        std::vector<std::string> pages;
        for (const auto& entry : fs::directory_iterator(root, error)) {
            if (entry.path().extension() == ".html" && entry.is_regular_file(error)) {
                pages.push_back(entry.path().filename().string());
            }
        }
        if (pages.size() == 1) {
            index = pages.front();
        } else {
            spdlog::warn("relay: {} has {} .html pages and no index.html: \"/\" answers 404", root.string(),
                         pages.size());
        }
    }
    return WebFiles(root, index);
}

WebFiles::Resolution WebFiles::Resolve(std::string_view target) const {
    target = target.substr(0, target.find_first_of("?#"));
    if (target.empty() || target.front() != '/') {
        return {400, {}};  // an absolute URL or other form the relay does not serve
    }
    const auto decoded = PercentDecoded(target);
    if (!decoded) {
        return {400, {}};
    }
    if (decoded->find('\0') != std::string::npos) {
        return {403, {}};
    }
    std::string_view rest = *decoded;
    fs::path relative;
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view segment = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view{} : rest.substr(slash + 1);
        if (segment == "..") {
            return {403, {}};
        }
        if (!segment.empty() && segment != "." && segment.front() == '.') {
            return {404, {}};  // hidden
        }
        if (!segment.empty() && segment != ".") {
            relative /= std::string(segment);
        }
    }
    if (relative.empty()) {
        if (index_.empty()) {
            return {404, {}};
        }
        relative = index_;
    }
    std::error_code error;
    const fs::path file = fs::canonical(root_ / relative, error);
    if (error) {
        return {404, {}};
    }
    if (!Inside(root_, file)) {
        return {403, {}};  // a symbolic link leading out of the directory
    }
    if (!fs::is_regular_file(file, error) || !MediaTypeOf(file)) {
        return {404, {}};
    }
    return {200, file};
}

std::optional<std::string_view> MediaTypeOf(const fs::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 10> TYPES{{
        {".html", "text/html; charset=utf-8"},
        {".js", "application/javascript"},
        {".mjs", "application/javascript"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".css", "text/css"},
        {".png", "image/png"},
        {".svg", "image/svg+xml"},
        {".ico", "image/x-icon"},
        {".webmanifest", "application/manifest+json"},
    }};
    const std::string extension = file.extension().string();
    for (const auto& [suffix, type] : TYPES) {
        if (extension == suffix) {
            return type;
        }
    }
    return std::nullopt;
}

}  // namespace relay
