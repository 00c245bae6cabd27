// "?match=CODE" in the page's address: the review of a shared match, read from the code alone (no
// server keeps it), and the review's Copy putting the page's own link to a match on the clipboard.
#pragma once

namespace game {
class GameHost;
}

namespace web {

// Opens the review of the address's match once start-up has shown the title (a bad code shows why
// instead), and points the review's Copy at the browser's clipboard.
void ReviewFromAddress(game::GameHost& host);

}  // namespace web
