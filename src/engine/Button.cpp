// placeholder
#include "engine/Button.h"
