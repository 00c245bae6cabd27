// A renderer's own material: base colour with alpha, a transparent flag and named float
// properties. Each MeshRenderer holds its own instance, so changing one unit's material never
// changes another's. Properties the backend's shader understands:
//   "_Brightness"  multiplies the lit colour (1 = as modelled, 2 = twice as bright); absent = 1.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

namespace engine {

class Material {
  public:
    static constexpr const char* BRIGHTNESS = "_Brightness";

    glm::vec4 color{1.0f};     // multiplies the mesh's vertex colours; alpha 1 = opaque
    bool transparent = false;  // drawn after opaque objects, blended by alpha

    bool HasFloat(std::string_view name) const { return floats_.find(name) != floats_.end(); }
    // The property's value, or none when the material does not have it.
    std::optional<float> GetFloat(std::string_view name) const;
    // Sets the property, adding it when missing.
    void SetFloat(std::string_view name, float value);
    const std::map<std::string, float, std::less<>>& Floats() const { return floats_; }

  private:
    std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
