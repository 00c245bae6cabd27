// placeholder
#include "engine/EventSystem.h"
