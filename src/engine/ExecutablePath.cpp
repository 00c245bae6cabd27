// The running executable's folder, from the kernel's link to it.
#include "engine/ExecutablePath.h"

#include <system_error>

namespace engine {

std::optional<std::filesystem::path> ExecutableDirectory() {
    std::error_code error;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || self.empty()) {
        return std::nullopt;
    }
    return self.parent_path();
}

}  // namespace engine
