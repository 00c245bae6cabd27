// Material: float properties by name.
#include "engine/Material.h"

namespace engine {

// An absent property gives no value, which keeps it distinct from one stored as 0.
std::optional<float> Material::GetFloat(std::string_view name) const {
    const auto it = floats_.find(name);
    return it == floats_.end() ? std::nullopt : std::optional(it->second);
}

void Material::SetFloat(std::string_view name, float value) {
    // The transparent comparator allows lookup by view; a key string is built only for a new
    // property.
    const auto it = floats_.find(name);
    if (it != floats_.end()) {
        it->second = value;
    } else {
        floats_.emplace(std::string(name), value);
    }
}

}  // namespace engine
