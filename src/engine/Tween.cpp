// placeholder
#include "engine/Tween.h"
