// Empties the input field on its object when it takes the focus while showing a given default
// text, so that typing replaces the default instead of adding to it.
#pragma once

#include <string>

#include "engine/Behaviour.h"

namespace engine {

class ClearOnFocus : public BehaviourOf<ClearOnFocus> {
  public:
    std::string defaultText;

    void Update() override;

  private:
    bool wasFocused = false;
};

}  // namespace engine
