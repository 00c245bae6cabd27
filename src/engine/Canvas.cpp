// placeholder
#include "engine/Canvas.h"
