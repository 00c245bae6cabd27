// placeholder
#include "engine/Toggle.h"
