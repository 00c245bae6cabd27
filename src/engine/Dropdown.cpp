// placeholder
#include "engine/Dropdown.h"
