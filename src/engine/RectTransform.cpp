// placeholder
#include "engine/RectTransform.h"
