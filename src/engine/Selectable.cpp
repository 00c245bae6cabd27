// placeholder
#include "engine/Selectable.h"
