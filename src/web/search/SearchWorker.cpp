// The search worker of the browser: the computer opponents (rules and searches only, no engine), run
// in a Web Worker so that the page's frames go on while they think. search-worker.js passes it the
// page's requests in order and posts back each answer.
#include <string>

#include <emscripten.h>

#include "ai/SearchMessages.h"

namespace {

ai::SearchTwins twins;
std::string answer;

}  // namespace

// The answer to one request (ai/SearchMessages.h); valid until the next call.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tictactics_search(const char* request) {
    answer = twins.Answer(request);
    return answer.c_str();
}

// The page's opponent of this twin is gone.
extern "C" EMSCRIPTEN_KEEPALIVE void tictactics_search_forget(int twin) {
    twins.Forget(twin);
}
