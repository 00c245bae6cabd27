// Kept for the rules' own includes; the contracts are the shared basics' (core/Expects.h).
#pragma once

#include "core/Expects.h"
