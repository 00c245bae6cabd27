// A friend's link on the page's own origin ("…/?join=CODE"), and sharing it: the Web Share API where
// the browser has it, the clipboard otherwise.
#pragma once

#include <string>

namespace web {

// The page's own address (origin and path, nothing of its query) with "?join=" and the code.
std::string FriendLink(const std::string& code);
// Offers the link to the phone's share sheet, or copies it to the clipboard where there is none.
void ShareLink(const std::string& link);

}  // namespace web
