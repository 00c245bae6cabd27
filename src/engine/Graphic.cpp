// placeholder
#include "engine/Graphic.h"
