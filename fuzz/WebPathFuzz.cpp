// Fuzzes the web files' path resolution with arbitrary request targets over a small directory holding a
// file, a subdirectory and a symbolic link out of it: whatever resolves must be a regular file inside.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "relay/WebFiles.h"

namespace {

namespace fs = std::filesystem;

const relay::WebFiles& Files() {
    static const relay::WebFiles files = [] {
        const fs::path root = fs::temp_directory_path() / ("fuzz-web-" + std::to_string(::getpid()));
        fs::create_directories(root / "sub");
        std::ofstream(root / "index.html") << "page";
        std::ofstream(root / "sub" / "game.wasm") << "wasm";
        std::error_code ignored;
        fs::create_symlink("/etc", root / "out", ignored);
        return *relay::WebFiles::Open(root.string());
    }();
    return files;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const relay::WebFiles& files = Files();
    const std::string_view target(reinterpret_cast<const char*>(data), size);
    const auto resolved = files.Resolve(target);
    if (resolved.status == 200) {
        const auto root = files.Root();
        const bool inside =
            std::mismatch(root.begin(), root.end(), resolved.file.begin(), resolved.file.end()).first ==
            root.end();
        if (!inside || !fs::is_regular_file(resolved.file)) {
            std::abort();
        }
    }
    return 0;
}
