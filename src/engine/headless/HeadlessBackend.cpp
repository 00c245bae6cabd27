// placeholder
#include "engine/headless/HeadlessBackend.h"
