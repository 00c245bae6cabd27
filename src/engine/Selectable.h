// Base of the interface controls: an interactable flag combined with the opacity groups above.
#pragma once

#include "engine/Behaviour.h"

namespace engine {

class Selectable : public Behaviour {
  public:
    bool interactable = true;
    // interactable, active-and-enabled, and no opacity group above forbids interaction.
    bool IsInteractable() const;
};

}  // namespace engine
