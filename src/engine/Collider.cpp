// placeholder
#include "engine/Collider.h"
