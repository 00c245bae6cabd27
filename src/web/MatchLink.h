// "?match=CODE" in the page's address opens the review of a shared match, read from the code alone (no
// server keeps it; main.cpp hands the address's code to the game); the review's Copy puts the page's own
// link to a match on the clipboard.
#pragma once

#include <string>

namespace web {

// The page's own address with only "?match=CODE", to the browser's clipboard.
void CopyMatchLink(const std::string& code);

}  // namespace web
