/*
 * Checks rules::StringHash against known hashes, casting each result to uint32_t so that a signed
 * return value compares by its bits.
 */
#include "rules/StringHash.h"

#include <gtest/gtest.h>

namespace {

// Reference values of 32-bit FNV-1a.
TEST(StringHashTest, MatchesKnownValues) {
    struct Case {
        const char* text;
        uint32_t hash;
    };
    const Case cases[] = {{"", 2166136261u}, {"a", 0xe40c292cu}, {"foobar", 0xbf9cf968u}};
    for (const auto& c : cases) {
        EXPECT_EQ(static_cast<uint32_t>(rules::StringHash(c.text)), c.hash) << c.text;
    }
}

}  // namespace
