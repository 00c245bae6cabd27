// placeholder
#include "engine/OpacityGroup.h"
