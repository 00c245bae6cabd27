// The UTF-8 check every text of every message passes: each encoded length at the code points where it
// starts and ends, the surrogates' edges, overlong forms and cut sequences.
#include <gtest/gtest.h>

#include "net/Protocol.h"

namespace net {
namespace {

TEST(Utf8Test, EdgesOfEachLengthAndOfTheSurrogates) {
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"empty", "", true},
        {"U+007F", "\x7f", true},
        {"U+0080", "\xc2\x80", true},
        {"U+007F overlong in two bytes", "\xc1\xbf", false},
        {"U+07FF", "\xdf\xbf", true},
        {"U+0800", "\xe0\xa0\x80", true},
        {"U+07FF overlong in three bytes", "\xe0\x9f\xbf", false},
        {"U+D7FF", "\xed\x9f\xbf", true},
        {"U+D800, the first surrogate", "\xed\xa0\x80", false},
        {"U+DFFF, the last surrogate", "\xed\xbf\xbf", false},
        {"U+E000", "\xee\x80\x80", true},
        {"U+FFFF", "\xef\xbf\xbf", true},
        {"U+10000", "\xf0\x90\x80\x80", true},
        {"U+FFFF overlong in four bytes", "\xf0\x8f\xbf\xbf", false},
        {"U+10FFFF", "\xf4\x8f\xbf\xbf", true},
        {"U+110000", "\xf4\x90\x80\x80", false},
        {"a five-byte lead", "\xf8\x88\x80\x80\x80", false},
        {"a lone continuation byte", "a\x80", false},
        {"a lead without its last byte", "\xf0\x90\x80", false},
        {"a lead followed by ASCII",
         "\xc3"
         "a",
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.name;
    }
}

}  // namespace
}  // namespace net
