// Unit identities: random GUIDs in their 36-character text form (8-4-4-4-12 hexadecimal digits).
#pragma once

#include <string>
#include <string_view>

namespace rules {

// A fresh random version-4 GUID in lower-case text form.
std::string NewGuid();

// True when text is a GUID in the 36-character hyphenated form (either letter case).
bool IsGuid(std::string_view text);

}  // namespace rules
