// Contracts that stop the program when broken: EXPECTS(condition, "reason") for what a caller must
// keep, INVARIANT(condition, "reason") for what a piece of state must always hold.
//
// With TICTACTICS_CHECKS (debug, CI, sanitizer and fuzzing builds) a false condition prints
// "file:line: precondition broken: reason (condition)" (or "invariant broken: ...") to stderr and
// aborts: a broken contract is a bug, and going on would only spread it. Release builds compile the
// check away (the condition is not evaluated). Header-only and standard library only, so every layer
// may use it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace core {

[[noreturn]] inline void ContractBroken(const char* file, int line, const char* kind, const char* condition,
                                        const char* reason) noexcept {
    std::fprintf(stderr, "%s:%d: %s broken: %s (%s)\n", file, line, kind, reason, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace core

#if defined(TICTACTICS_CHECKS) && TICTACTICS_CHECKS
#define TICTACTICS_CONTRACT(kind, condition, reason) \
    ((condition) ? static_cast<void>(0)              \
                 : ::core::ContractBroken(__FILE__, __LINE__, kind, #condition, reason))
#else
#define TICTACTICS_CONTRACT(kind, condition, reason) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif

#define EXPECTS(condition, reason) TICTACTICS_CONTRACT("precondition", condition, reason)
#define INVARIANT(condition, reason) TICTACTICS_CONTRACT("invariant", condition, reason)
