// Reading stored records into existing objects: only the members a record holds are read, so
// fields it lacks (an older save) keep their current values.
#pragma once

#include <string_view>

#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace engine {

// Reads member `name` of `object` into `field` when `object` is a JSON object that has it.
// Returns whether `field` was set. A member of the wrong type is logged and leaves `field` as it was;
// nested objects are read into a copy of `field`, so their own absent members keep their values too.
template <class T>
bool ReadField(const nlohmann::json& object, std::string_view name, T& field) {
    if (!object.is_object()) {
        return false;
    }
    const auto it = object.find(name);
    if (it == object.end()) {
        return false;
    }
    try {
        T value = field;
        it->get_to(value);
        field = std::move(value);
        return true;
    } catch (const nlohmann::json::exception& e) {
        spdlog::warn("stored field \"{}\" ignored: {}", name, e.what());
        return false;
    }
}

}  // namespace engine
