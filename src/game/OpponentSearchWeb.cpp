// The computer's decision in the browser: the page has one thread, and a search on it would stop the
// page's frames (Master thinks for up to 0.2 s), so a level opponent is searched by its twin in a Web
// Worker ("tictactics-search.js", beside the page), with messages only: no shared memory, so no
// cross-origin isolation is needed. The page polls for the answer once a frame. An opponent without a
// recipe, or a page whose worker cannot run, is searched on the page's thread between frames as before.
#include <emscripten.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ai/SearchMessages.h"
#include "game/OpponentSearch.h"

namespace game {

namespace {

// The worker, made at the first request; answers kept by request number until taken.
// clang-format off
EM_JS(void, SearchWorkerPost, (int request, const char* text), {
    if (!Module.searchWorker) {
        const worker = new Worker("tictactics-search.js");
        Module.searchWorker = worker;
        Module.searchAnswers = {};
        worker.onmessage = (e) => {
            if (Module.searchWorker !== worker) return;
            Module.searchAnswers[e.data.request] = e.data.answer;
            // For the browser tests: how many searches the worker made, and the longest.
            Module.searchesAnswered = (Module.searchesAnswered || 0) + 1;
            Module.longestSearchMs = Math.max(Module.longestSearchMs || 0, e.data.ms);
            Module.searchSpans = Module.searchSpans || [];
            Module.searchSpans.push([Module.searchPostedAt[e.data.request], performance.now()]);
        };
        worker.onerror = (e) => {
            e.preventDefault();
            if (Module.searchWorker === worker) Module.searchWorkerFailed = true;
        };
    }
    Module.searchPostedAt = Module.searchPostedAt || {};
    Module.searchPostedAt[request] = performance.now();
    Module.searchWorker.postMessage({request: request, text: UTF8ToString(text)});
});
EM_JS(void, SearchWorkerForget, (int twin), {
    if (Module.searchWorker) Module.searchWorker.postMessage({forget: twin});
});
// Bytes of the answer to `request` with its terminating zero, or 0 while there is none.
EM_JS(int, SearchAnswerSize, (int request), {
    const answer = Module.searchAnswers && Module.searchAnswers[request];
    return answer === undefined ? 0 : lengthBytesUTF8(answer) + 1;
});
EM_JS(void, SearchAnswerTake, (int request, char* out, int size), {
    stringToUTF8(Module.searchAnswers[request], out, size);
    delete Module.searchAnswers[request];
});
EM_JS(int, SearchWorkerFailed, (), { return Module.searchWorkerFailed ? 1 : 0; });
// Abandons whatever the worker is doing: a new one is made at the next request.
EM_JS(void, SearchWorkerStop, (), {
    if (Module.searchWorker) Module.searchWorker.terminate();
    Module.searchWorker = null;
    Module.searchAnswers = {};
});
// clang-format on

// The page's opponents that have a twin in the worker, by twin number. A worker stopped takes its
// twins with it.
struct Twins {
    std::vector<std::pair<std::weak_ptr<ai::BasePlayerAI>, int32_t>> known;
    int32_t next = 1;
    int32_t nextRequest = 1;

    int32_t Of(const std::shared_ptr<ai::BasePlayerAI>& opponent) {
        std::erase_if(known, [](const auto& k) {
            if (k.first.expired()) {
                SearchWorkerForget(k.second);
                return true;
            }
            return false;
        });
        for (const auto& [who, twin] : known) {
            if (who.lock() == opponent) {
                return twin;
            }
        }
        known.emplace_back(opponent, next);
        return next++;
    }
};

Twins& KnownTwins() {
    static Twins twins;
    return twins;
}

// Queued for the host, which runs it on the page's thread between frames.
engine::Task<std::optional<rules::Player::Action>> OnPageThread(
    std::shared_ptr<ai::BasePlayerAI> opponent, std::shared_ptr<const rules::GameState> position,
    std::stop_token token) {
    auto queued =
        engine::RunOnWorker([opponent, position, token] { return opponent->Proc(*position, token); });
    std::optional<rules::Player::Action> found = co_await queued;
    co_return found;
}

// The worker's answer to `request`: none when the token was cancelled (the worker is stopped) or the
// worker cannot run (the caller then searches on the page's thread).
engine::Task<std::optional<ai::SearchAnswer>> AskWorker(std::string request, std::stop_token token) {
    Twins& twins = KnownTwins();
    const int32_t number = twins.nextRequest++;
    SearchWorkerPost(number, request.c_str());
    while (true) {
        if (token.stop_requested()) {
            SearchWorkerStop();
            twins.known.clear();
            co_return std::nullopt;
        }
        if (SearchWorkerFailed() != 0) {
            spdlog::warn("the search worker could not run; the computer thinks on the page's thread");
            twins.known.clear();
            co_return std::nullopt;
        }
        if (const int size = SearchAnswerSize(number); size > 0) {
            std::string text(static_cast<size_t>(size), '\0');
            SearchAnswerTake(number, text.data(), size);
            text.resize(static_cast<size_t>(size - 1));
            rules::Parsed<ai::SearchAnswer> answer = ai::ReadSearchAnswer(text);
            if (!answer) {
                throw std::runtime_error(answer.Error());
            }
            co_return std::move(answer).Value();
        }
        co_await engine::Delay{std::chrono::milliseconds(0)};  // the next frame
    }
}

// The unit of the worker's action in `position`: the worker's answer is checked like outside input.
std::optional<rules::Player::Action> InPosition(const rules::GameState& position,
                                                const ai::SearchAnswer& answer) {
    if (!answer.action) {
        return std::nullopt;
    }
    const rules::Player* unit = position.FindPlayer(answer.action->Unit.Id);
    if (unit == nullptr) {
        throw std::runtime_error("the search worker chose a unit that is not in the position");
    }
    return rules::Player::Action(answer.action->Type, *unit,
                                 rules::Point{answer.action->X, answer.action->Y});
}

}  // namespace

engine::Task<std::optional<rules::Player::Action>> OpponentSearch(
    std::shared_ptr<ai::BasePlayerAI> opponent, std::shared_ptr<const rules::GameState> position,
    std::stop_token cancellationToken) {
    auto* search = dynamic_cast<ai::SearchPlayerAI*>(opponent.get());
    if (search != nullptr && search->recipe && SearchWorkerFailed() == 0) {
        auto asked = AskWorker(ai::SearchRequestText(KnownTwins().Of(opponent), *search->recipe, *position),
                               cancellationToken);
        std::optional<ai::SearchAnswer> answer = co_await asked;
        if (answer) {
            co_return InPosition(*position, *answer);
        }
        if (cancellationToken.stop_requested()) {
            co_return std::nullopt;
        }
    }
    auto onPage = OnPageThread(opponent, position, cancellationToken);
    std::optional<rules::Player::Action> found = co_await onPage;
    co_return found;
}

engine::Task<std::optional<ai::PositionAnalysis>> AnalysisSearch(
    int32_t depth, uint64_t seed, std::shared_ptr<const rules::GameState> position,
    std::stop_token cancellationToken) {
    if (SearchWorkerFailed() == 0) {
        auto asked = AskWorker(ai::AnalysisRequestText(depth, seed, *position), cancellationToken);
        std::optional<ai::SearchAnswer> answer = co_await asked;
        if (answer) {
            co_return ai::PositionAnalysis{InPosition(*position, *answer), answer->stats};
        }
        if (cancellationToken.stop_requested()) {
            co_return std::nullopt;
        }
    }
    auto onPage = engine::RunOnWorker(
        [depth, seed, position] { return std::optional(ai::AnalyzePosition(*position, depth, seed)); });
    std::optional<ai::PositionAnalysis> found = co_await onPage;
    co_return found;
}

}  // namespace game
