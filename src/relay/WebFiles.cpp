// Resolving request paths to the web build's files, and their media types.
#include "relay/WebFiles.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

namespace relay {
namespace {

namespace fs = std::filesystem;

// Turns a request target and two request headers into a status, a file and response headers,
// without reading the file's contents. The target is decoded, split into segments and resolved to
// a real path that must lie under the root; only then is a compressed copy chosen, and the cache
// headers and entity tag are made for the file picked. The root is made canonical once, on
// opening, and the later containment checks rely on that.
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

// Compares whole path components, so with root /srv/web the file /srv/web2/a is outside, though
// its text begins alike. Both paths must be canonical, or a link or ".." could hide where the file
// really is.
bool Inside(const fs::path& root, const fs::path& file) {
    return std::mismatch(root.begin(), root.end(), file.begin(), file.end()).first == root.end();
}

std::string_view Trimmed(std::string_view text) {
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Calls `each` with every comma-separated element of a header's value, trimmed.
template <class Each>
void ForEachElement(std::string_view value, Each each) {
    // An empty value gives no call. "a,,b" gives an empty element in the middle, while a trailing
    // comma adds none.
    while (!value.empty()) {
        const size_t comma = value.find(',');
        each(Trimmed(value.substr(0, comma)));
        value = comma == std::string_view::npos ? std::string_view{} : value.substr(comma + 1);
    }
}

// Whether Accept-Encoding takes `coding` ("br"): named, or "*", without q=0.
bool Accepts(std::string_view acceptEncoding, std::string_view coding) {
    bool named = false;
    bool accepted = false;
    bool any = false;
    ForEachElement(acceptEncoding, [&](std::string_view element) {
        const size_t semicolon = element.find(';');
        const std::string_view name = Trimmed(element.substr(0, semicolon));
        bool refused = false;
        if (semicolon != std::string_view::npos) {
            std::string_view parameter = Trimmed(element.substr(semicolon + 1));
            if (parameter.size() > 2 && (parameter[0] == 'q' || parameter[0] == 'Q') && parameter[1] == '=') {
                parameter = parameter.substr(2);
                // A weight made only of zeros and dots is zero: "q=0.000" refuses, "q=0.5" does
                // not. Other weights are not ranked.
                refused = parameter.find_first_not_of("0.") == std::string_view::npos;
            }
        }
        std::string lower(name);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        // The element's name was lowercased, so the coding passed in must be lowercase too.
        if (lower == coding) {
            named = true;
            accepted = !refused;
        } else if (lower == "*") {
            any = !refused;
        }
    });
    // An explicit name outranks the wildcard wherever it stands: "br;q=0, *" refuses br but takes
    // gzip.
    return named ? accepted : any;
}

// A name whose last part before the extension is a content hash of 8 or more hex digits.
bool ContentHashed(const fs::path& file) {
    // For "app.0123abcd.js" the stem is "app.0123abcd" and its extension ".0123abcd": 9 characters
    // with the dot, hence the 9 below. Uppercase digits do not count.
    const std::string hash = file.stem().extension().string();
    return hash.size() >= 9 && std::all_of(hash.begin() + 1, hash.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// A strong validator of a file's bytes: they change with its size or time.
std::optional<std::string> EntityTag(const fs::path& file) {
    std::error_code error;
    const auto size = fs::file_size(file, error);
    if (error) {
        return std::nullopt;
    }
    const auto time = fs::last_write_time(file, error);
    if (error) {
        return std::nullopt;
    }
    // The quotes belong to the tag, as HTTP writes it, and Matches compares them too. A file of
    // 255 bytes gives a tag starting with "ff-.
    return fmt::format("\"{:x}-{:x}\"", size, static_cast<uint64_t>(time.time_since_epoch().count()));
}

bool Matches(std::string_view ifNoneMatch, const std::string& tag) {
    bool found = false;
    ForEachElement(ifNoneMatch, [&](std::string_view element) {
        if (element.substr(0, 2) == "W/") {
            element.remove_prefix(2);  // If-None-Match compares weakly
        }
        found = found || element == "*" || element == tag;
    });
    return found;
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
        // A single page can stand in for the index; with none or several there is no obvious
        // choice, so index stays empty and Resolve answers 404 for "/".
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
    // Decoded once and before the split, so "%2e%2e" is caught as ".." and "%2f" separates
    // segments like a plain slash.
    const auto decoded = PercentDecoded(target);
    if (!decoded) {
        return {400, {}};
    }
    // The system's file calls end a path at a NUL, so the name checked here and the file opened
    // could differ.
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
        // Empty and "." segments vanish: "//a/./b" becomes a/b, and "//" leaves nothing, which
        // means the index.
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
    // Follows symbolic links and fails when the file does not exist, so the containment check
    // below sees the real location.
    const fs::path file = fs::canonical(root_ / relative, error);
    if (error) {
        return {404, {}};
    }
    if (!Inside(root_, file)) {
        return {403, {}};  // a symbolic link leading out of the directory
    }
    // The media type table doubles as the list of what may be served: an unknown extension is
    // answered like a missing file.
    if (!fs::is_regular_file(file, error) || !MediaTypeOf(file)) {
        return {404, {}};
    }
    return {200, file};
}

WebFiles::Response WebFiles::Respond(const Request& request) const {
    const Resolution found = Resolve(request.target);
    Response response;
    response.status = found.status;
    if (found.status != 200) {
        return response;
    }
    // Taken from the file asked for, not the copy sent: app.js delivered as app.js.br is still
    // JavaScript.
    response.type = MediaTypeOf(found.file).value_or("application/octet-stream");
    response.file = found.file;
    // The compressed copies the build wrote beside the file, best first.
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 2> CODINGS{
        {{"br", ".br"}, {"gzip", ".gz"}}};
    std::error_code error;
    const auto fileTime = fs::last_write_time(found.file, error);
    // The order of CODINGS decides, so br wins over gzip when the client accepts both, whatever
    // weights it gave.
    for (const auto& [coding, suffix] : CODINGS) {
        if (error || !Accepts(request.acceptEncoding, coding)) {
            continue;
        }
        std::error_code copyError;
        const fs::path copy = fs::canonical(fs::path(found.file.string() + std::string(suffix)), copyError);
        // The copy has its own path and may itself be a link, so it passes the same containment
        // check as the file.
        if (copyError || !Inside(root_, copy) || !fs::is_regular_file(copy, copyError) ||
            fs::last_write_time(copy, copyError) < fileTime || copyError) {
            continue;  // none, or left over from an older build
        }
        response.file = copy;
        response.headers.emplace_back("Content-Encoding", coding);
        break;
    }
    // Sent with the uncompressed file as well, so a shared cache keeps the variants apart and does
    // not hand br to a client that cannot read it.
    response.headers.emplace_back("Vary", "Accept-Encoding");
    response.headers.emplace_back(
        "Cache-Control", ContentHashed(found.file) ? "public, max-age=31536000, immutable" : "no-cache");
    // Made from the file picked above, so the plain and compressed forms carry different tags.
    // Without a tag the answer stays 200.
    if (const auto tag = EntityTag(response.file)) {
        response.headers.emplace_back("ETag", *tag);
        if (!request.ifNoneMatch.empty() && Matches(request.ifNoneMatch, *tag)) {
            response.status = 304;
        }
    }
    return response;
}

// Matches the extension exactly, case included, so ".HTML" has no type. The views returned point
// to string literals and outlive the path.
std::optional<std::string_view> MediaTypeOf(const fs::path& file) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 11> TYPES{{
        {".html", "text/html; charset=utf-8"},
        {".js", "application/javascript"},
        {".mjs", "application/javascript"},
        {".wasm", "application/wasm"},
        {".data", "application/octet-stream"},
        {".otf", "font/otf"},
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
