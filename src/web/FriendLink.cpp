// The friend's link and its sharing, through the browser.
#include "FriendLink.h"

#include <cstdlib>

#include <emscripten.h>

namespace {

EM_JS(char*, FriendLinkJs, (const char* code), {
    const url = new URL(window.location.pathname, window.location.origin);
    url.searchParams.set("join", UTF8ToString(code));
    return stringToNewUTF8(url.href);
});

// navigator.share needs a tap, which the Share button is; a refusal (the sheet closed) is no fault.
EM_JS(void, ShareLinkJs, (const char* link), {
    const url = UTF8ToString(link);
    if (navigator.share) {
        navigator.share({url : url}).catch(function(){});
    } else if (navigator.clipboard) {
        navigator.clipboard.writeText(url).catch(function(){});
    }
});

}  // namespace

namespace web {

std::string FriendLink(const std::string& code) {
    char* link = FriendLinkJs(code.c_str());
    std::string text(link);
    free(link);
    return text;
}

void ShareLink(const std::string& link) {
    ShareLinkJs(link.c_str());
}

}  // namespace web
