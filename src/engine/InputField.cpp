// placeholder
#include "engine/InputField.h"
