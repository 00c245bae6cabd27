// placeholder
#include "engine/Slider.h"
