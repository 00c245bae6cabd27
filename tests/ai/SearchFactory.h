// Both searches behind one face for the tests that hold them to each other.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ai/AlphaBetaPlayerAI.h"

namespace testsupport {

enum class SearchKind { LITERAL };

inline std::string SearchKindName(SearchKind kind) {
    switch (kind) {
        case SearchKind::LITERAL:
            return "Literal";
    }
    return "?";
}

inline std::unique_ptr<ai::BasePlayerAI> MakeSearch(SearchKind kind, int32_t depth, uint64_t seed) {
    switch (kind) {
        case SearchKind::LITERAL:
            return std::make_unique<ai::AlphaBetaPlayerAI>(depth, seed);
    }
    return nullptr;
}

inline ai::AlphaBetaPlayerAI::SearchStats Stats(const ai::BasePlayerAI& search) {
    return static_cast<const ai::AlphaBetaPlayerAI&>(search).LastSearch();
}

}  // namespace testsupport
