// The lobby filter over a few rooms: what it matches, what it refuses and where it says the fault is.
#include "relay/Filter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relay {
namespace {

// The length limit for the ordinary cases, whose texts are all shorter. Tests about length or very
// long texts pass their own.
constexpr size_t kMaxLength = 256;

// Rooms a filter is tried on: ratings around the matchmaking window, one with text properties, one bare.
const Properties kLow{{"C0", int64_t{-20}}};
// Lies inside the window of -20 to 80, while kLow sits exactly on its lower end.
const Properties kMid{{"C0", int64_t{30}}, {"mode", std::string("ranked")}};
// 81 is the first rating above the window, and the apostrophe in the text is there for the
// doubled-quote case.
const Properties kHigh{{"C0", int64_t{81}}, {"mode", std::string("it's")}};
// Has no properties at all, which shows how a comparison with an absent property turns out, alone
// and under NOT.
const Properties kBare{};

// A Filter has to be returned even after a failure, so a bad text is reported and replaced by "1 =
// 1", which is true for every room. The remaining cases still run.
Filter MustParse(std::string_view text) {
    auto result = Filter::Parse(text, kMaxLength);
    if (auto* error = std::get_if<Filter::Error>(&result)) {
        ADD_FAILURE() << text << ": " << error->message;
        return std::get<Filter>(Filter::Parse("1 = 1", kMaxLength));
    }
    return std::get<Filter>(std::move(result));
}

// The reverse of MustParse: here a text that parses is the failure, and the empty string returned
// then matches none of the expected messages.
std::string ErrorOf(std::string_view text, size_t maxLength = kMaxLength) {
    auto result = Filter::Parse(text, maxLength);
    if (auto* error = std::get_if<Filter::Error>(&result)) {
        return error->message;
    }
    ADD_FAILURE() << "parsed: " << text;
    return {};
}

// The four flags are the expected answers for kLow, kMid, kHigh and kBare.
struct MatchCase {
    std::string text;
    bool low, mid, high, bare;
};

TEST(FilterTest, MatchesRoomsAsExpected) {
    // Logic has two values, not SQL's three. A comparison with an absent property, or between a
    // number and a text, is false, and NOT makes it true: kBare fails "C0 <> 30" but passes "NOT
    // rank = 1" and "C0 NOT BETWEEN -20 AND 80". Reversed bounds are not swapped, so BETWEEN 80
    // AND -20 matches nothing. For precedence, kLow passes "C0 = -20 OR C0 = 30 AND mode =
    // 'ranked'" through its first term alone; with parentheses around the OR it also needs the
    // mode, which it lacks.
    const std::vector<MatchCase> cases = {
        // The matchmaking window: inclusive at both ends.
        {"C0 BETWEEN -20 AND 80", true, true, false, false},
        {"C0 BETWEEN -19 AND 81", false, true, true, false},
        {"c0 between 30 and 30", false, false, false, false},  // names are case-sensitive
        {"C0 between 30 AnD 30", false, true, false, false},   // keywords are not
        {"C0 BETWEEN 80 AND -20", false, false, false, false},
        {"C0 NOT BETWEEN -20 AND 80", false, false, true, true},
        // Each comparison at, below and above its boundary.
        {"C0 = 30", false, true, false, false},
        {"C0 <> 30", true, false, true, false},
        {"C0 < 30", true, false, false, false},
        {"C0 <= 30", true, true, false, false},
        {"C0 > 30", false, false, true, false},
        {"C0 >= 30", false, true, true, false},
        {"-20 = C0", true, false, false, false},
        {"C0>=+81", false, false, true, false},
        // Precedence: NOT over AND over OR; parentheses override.
        {"C0 = -20 OR C0 = 30 AND mode = 'ranked'", true, true, false, false},
        {"(C0 = -20 OR C0 = 30) AND mode = 'ranked'", false, true, false, false},
        {"NOT C0 = 30 AND C0 > 0", false, false, true, false},
        {"NOT (C0 = 30 AND C0 > 0)", true, false, true, true},
        {"NOT NOT C0 = 30", false, true, false, false},
        {"C0 > 100 OR C0 < 0 OR C0 = 81", true, false, true, false},
        {"C0 BETWEEN 0 AND 100 AND mode <> 'ranked'", false, false, true, false},
        // Text literals, the doubled quote, text ordering.
        {"mode = 'it''s'", false, false, true, false},
        {"mode < 'rb'", false, true, true, false},
        {"mode = ''", false, false, false, false},
        {"mode <> 'caf\xc3\xa9 ''x'''", false, true, true, false},  // any bytes inside quotes
        {"mode BETWEEN 'a' AND 'z'", false, true, true, false},
        // A number never equals a text, nor differs from it; a missing property compares false.
        {"C0 = '30'", false, false, false, false},
        {"C0 <> '30'", false, false, false, false},
        {"mode > 0", false, false, false, false},
        {"C0 BETWEEN 0 AND 'z'", false, false, false, false},
        {"rank = 1 OR C0 = 30", false, true, false, false},
        {"NOT rank = 1", true, true, true, true},
        {"C0 BETWEEN C0 AND C0", true, true, true, false},
        // Extremes of the 64-bit range.
        {"C0 > -9223372036854775808", true, true, true, false},
        {"C0 < 9223372036854775807", true, true, true, false},
    };
    for (const auto& c : cases) {
        const Filter filter = MustParse(c.text);
        EXPECT_EQ(filter.Matches(kLow), c.low) << c.text;
        EXPECT_EQ(filter.Matches(kMid), c.mid) << c.text;
        EXPECT_EQ(filter.Matches(kHigh), c.high) << c.text;
        EXPECT_EQ(filter.Matches(kBare), c.bare) << c.text;
    }
}

TEST(FilterTest, NamesListsEveryPropertyMentioned) {
    // The names come out sorted and without repeats: C0 is used twice but listed once. Bounds
    // count as names too, whereas the quoted 'C1' is a literal and does not.
    const Filter filter = MustParse("C0 BETWEEN lo AND hi OR NOT (mode = 'C1') AND C0 > 1");
    EXPECT_THAT(filter.Names(), ::testing::ElementsAre("C0", "hi", "lo", "mode"));
    EXPECT_TRUE(MustParse("1 = 1").Names().empty());
}

struct ErrorCase {
    std::string text;
    std::string message;  // a part the message must contain, including where the fault is
};

TEST(FilterTest, RefusesBadTextSayingWhatAndWhere) {
    // Positions are byte offsets from 0. In "C0 == 5" the first '=' at byte 3 is a valid operator,
    // so the second, at byte 4, is blamed. Running out of text is reported at the length of the
    // filter, an open quote or an oversized number at its start, and a stray character at itself,
    // such as the 'a' at byte 7 of "C0 = 12ab". The non-ASCII name is written as two literals
    // because the hex escape would otherwise take in the 0 that follows.
    const std::vector<ErrorCase> cases = {
        {"", "filter is empty"},
        {"   ", "filter is empty"},
        {"C0", "expected a comparison (=, <>, <, <=, >, >=) or BETWEEN, found end of filter at byte 2"},
        {"C0 == 5", "expected a property name, number or text literal, found '=' at byte 4"},
        {"C0 != 5", "unexpected '!' at byte 3"},
        {"C0 = 5;", "unexpected ';' at byte 6"},
        {"C0 = 5 C1 = 6", "unexpected name 'C1' at byte 7"},
        {"C0 BETWEEN 1 OR 2", "expected AND in BETWEEN, found OR at byte 13"},
        {"C0 BETWEEN 1", "expected AND in BETWEEN, found end of filter at byte 12"},
        {"C0 NOT = 1", "expected BETWEEN after NOT, found '=' at byte 7"},
        {"C0 = 1 AND", "found end of filter at byte 10"},
        {"OR C0 = 1", "found OR at byte 0"},
        {"(C0 = 1", "expected ')' to close the '(' at byte 0, found end of filter at byte 7"},
        {"C0 = 1)", "unexpected ')' at byte 6"},
        {"()", "found ')' at byte 1"},
        {"C0 = 'abc", "unterminated text literal at byte 5"},
        {"C0 = 'it''", "unterminated text literal at byte 5"},
        {"C0 = - 5", "expected a digit after '-' at byte 5"},
        {"C0 = 12ab", "unexpected 'a' in a number at byte 7"},
        {"C0 = 1.5", "unexpected '.' at byte 6"},
        {"C0 = \x01", "unexpected byte 0x01 at byte 5"},
        {"\xc3\x87"
         "0 = 1",
         "unexpected byte 0xc3 at byte 0"},  // names are ASCII in every locale
        {"C0 = 1; DROP TABLE rooms", "unexpected ';' at byte 6"},
        // One past each end of the 64-bit range.
        {"C0 = 9223372036854775808", "number out of the 64-bit integer range at byte 5"},
        {"C0 = -9223372036854775809", "number out of the 64-bit integer range at byte 5"},
        {"C0 = 99999999999999999999999", "number out of the 64-bit integer range at byte 5"},
    };
    for (const auto& c : cases) {
        EXPECT_THAT(ErrorOf(c.text), ::testing::HasSubstr(c.message)) << c.text;
    }
}

TEST(FilterTest, RefusesTextOverTheLengthLimit) {
    const std::string text = "C0 BETWEEN -20 AND 80";  // 21 bytes
    // The limit is inclusive: 21 bytes pass with a limit of 21.
    EXPECT_TRUE(std::holds_alternative<Filter>(Filter::Parse(text, text.size())));
    // The whole message is compared here, not a part of it, so both numbers are fixed.
    EXPECT_EQ(ErrorOf(text, text.size() - 1), "filter is 21 bytes long, the limit is 20");
}

TEST(FilterTest, BoundsNestingDepth) {
    // The text is 7 bytes plus 2 for each level, so 33 levels make 73 bytes, well below
    // kMaxLength. The refusal below is therefore about depth and not length.
    auto parenthesised = [](int levels) {
        return std::string(levels, '(') + "C0 = 30" + std::string(levels, ')');
    };
    // Each level adds 4 bytes, so the 32 used below make 135 bytes, again within kMaxLength.
    auto negated = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) {
            text += "NOT ";
        }
        return text + "C0 = 30";
    };
    // About a million bytes. The longest text here, 100000 times "NOT " plus 7, has 400007 bytes,
    // so the depth check is the one that answers.
    const size_t unlimited = 1 << 20;
    EXPECT_TRUE(MustParse(parenthesised(Filter::kMaxDepth)).Matches(kMid));
    EXPECT_TRUE(MustParse(negated(Filter::kMaxDepth)).Matches(kMid));  // an even count
    // The 33 opening parentheses occupy bytes 0 to 32, and the error points at the last of them,
    // the first one too deep.
    EXPECT_THAT(ErrorOf(parenthesised(Filter::kMaxDepth + 1)),
                ::testing::HasSubstr("nesting deeper than 32 levels at byte 32"));
    // NOT and parentheses share one depth count. "NOT (" uses 2 levels and 5 bytes, and the 31
    // further NOTs bring the depth to 33. The last of them starts at 5 + 30 * 4 = 125.
    EXPECT_THAT(ErrorOf("NOT (" + negated(Filter::kMaxDepth - 1) + ")"),
                ::testing::HasSubstr("nesting deeper than 32 levels at byte 125"));
    // Far past the limit is the same error, never a stack overflow.
    EXPECT_THAT(ErrorOf(parenthesised(100000), unlimited), ::testing::HasSubstr("nesting deeper"));
    EXPECT_THAT(ErrorOf(negated(100000), unlimited), ::testing::HasSubstr("nesting deeper"));
}

TEST(FilterTest, LongChainsAreNoNesting) {
    // A long chain of terms parses and evaluates without deep recursion.
    std::string anyOf = "C0 = 0";
    // For a room that has C0 the two chains are exact opposites: one asks whether C0 is among 0 to
    // 19999, the other whether it is none of them.
    std::string noneOf = "C0 <> 0";
    for (int i = 1; i < 20000; ++i) {
        anyOf += " OR C0 = " + std::to_string(i);
        noneOf += " AND C0 <> " + std::to_string(i);
    }
    // Parsed directly with the text's own length as the limit, since MustParse would refuse
    // anything over 256 bytes. If parsing failed, std::get would throw.
    const Filter any = std::get<Filter>(Filter::Parse(anyOf, anyOf.size()));
    const Filter none = std::get<Filter>(Filter::Parse(noneOf, noneOf.size()));
    // C0 is 30 in kMid, so one term of the OR chain is true and the matching term of the AND chain
    // is false.
    EXPECT_TRUE(any.Matches(kMid));
    EXPECT_FALSE(none.Matches(kMid));
    // -20 is not among the numbers, so no term settles the result early: all 20000 have to be
    // evaluated, in this chain and in the next.
    EXPECT_FALSE(any.Matches(kLow));
    EXPECT_TRUE(none.Matches(kLow));
}

}  // namespace
}  // namespace relay
