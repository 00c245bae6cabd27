// placeholder
#include "engine/Camera.h"
