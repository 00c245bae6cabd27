// Preconditions that stop the program when broken: EXPECTS(condition, "reason").
//
// With TICTACTICS_CHECKS (debug, CI, sanitizer and fuzzing builds) a false condition prints
// "file:line: precondition broken: reason (condition)" to stderr and aborts: a broken contract is a
// bug of the caller, and going on would only spread it. Release builds compile the check away (the
// condition is not evaluated). Header-only and standard library only, so every layer may use it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace rules {

[[noreturn]] inline void ContractBroken(const char* file, int line, const char* condition,
                                        const char* reason) noexcept {
    std::fprintf(stderr, "%s:%d: precondition broken: %s (%s)\n", file, line, reason, condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace rules

#if defined(TICTACTICS_CHECKS) && TICTACTICS_CHECKS
#define EXPECTS(condition, reason) \
    ((condition) ? static_cast<void>(0) : ::rules::ContractBroken(__FILE__, __LINE__, #condition, reason))
#else
#define EXPECTS(condition, reason) static_cast<void>(sizeof((condition) ? 1 : 0))
#endif
