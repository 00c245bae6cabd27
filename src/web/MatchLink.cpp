// The page's match links, written to the clipboard.
#include "MatchLink.h"

#include <string>

#include <emscripten.h>

namespace web {

namespace {

// clang-format off
// The page's own address with only "?match=CODE", to the clipboard: the asynchronous clipboard where
// the page may use it (a secure context), else a selected text area copied the older way.
EM_JS(void, CopyMatchLinkJs, (const char* code), {
    const link = window.location.origin + window.location.pathname + "?match=" + encodeURIComponent(UTF8ToString(code));
    Module.lastCopiedLink = link;  // for the browser tests
    const fallback = () => {
        const area = document.createElement("textarea");
        area.value = link;
        document.body.appendChild(area);
        area.select();
        try { document.execCommand("copy"); } catch (e) {}
        area.remove();
    };
    if (navigator.clipboard && window.isSecureContext) {
        navigator.clipboard.writeText(link).catch(fallback);
    } else {
        fallback();
    }
});
// clang-format on

}  // namespace

void CopyMatchLink(const std::string& code) {
    CopyMatchLinkJs(code.c_str());
}

}  // namespace web
