// NumberFormat: the interface's composite patterns and the cultures' separators.
#include "engine/NumberFormat.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

// The instance is fetched once for "en" and reused for both tables, so Format has to leave it
// unchanged from call to call.
TEST(NumberFormat, FormatsThePatternsOfTheInterface) {
    const NumberFormat en = NumberFormat::ForCulture("en");
    struct IntCase {
        const char* pattern;
        std::int64_t value;
        const char* expected;
    };
    // D3 pads the digits to three and leaves the sign out of the count, so -5 gives "-005".
    // Doubled braces are literal ones: in "{{{0}}}" the outer pairs become "{" and "}" around the
    // 7. INT64_MIN is listed because its magnitude does not fit in int64_t, so code that simply
    // negates the value would overflow.
    const IntCase ints[] = {
        {"{0:#,0}", 1234567, "1,234,567"},
        {"{0:N0}", 1234567, "1,234,567"},
        {"{0:#,0}", 1500, "1,500"},
        {"{0:N0}", 999, "999"},
        {"{0:N0}", 0, "0"},
        {"{0:N0}", -1234567, "-1,234,567"},
        {"{0:N0}", INT64_MIN, "-9,223,372,036,854,775,808"},
        {"{0} s", 19, "19 s"},
        {"{0:D3}", -5, "-005"},
        {"{{{0}}}", 7, "{7}"},
        {"{0:N2}", 1234, "1,234.00"},
    };
    for (const auto& c : ints) {
        EXPECT_EQ(en.Format(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
    }
    struct RealCase {
        const char* pattern;
        double value;
        const char* expected;
    };
    // 1234567.25 is exact in binary and lies halfway between .2 and .3; the expected .2 shows that
    // the tie goes to the even digit, not away from zero.
    const RealCase reals[] = {
        {"{0:F1}%", 12.345, "12.3%"},
        {"{0:F1}%", 100.0 * 2 / 3, "66.7%"},
        {"{0:F1}%", 0.0, "0.0%"},
        {"{0:F1}", -0.04, "0.0"},  // no "-0.0"
        {"{0:N1}", 1234567.25, "1,234,567.2"},
        {"{0:#,0}", 1234567.6, "1,234,568"},
        {"{0}", 2.5, "2.5"},
    };
    for (const auto& c : reals) {
        EXPECT_EQ(en.Format(c.pattern, c.value), c.expected) << c.pattern << " " << c.value;
    }
}

TEST(NumberFormat, MalformedPatternsComeBackUnchanged) {
    const NumberFormat nf;
    // One bad part spoils the whole pattern: "{0:F}x}" starts with a valid placeholder, yet the
    // lone brace at its end brings the entire text back unformatted.
    for (const char* pattern : {"{0", "{1}", "{0:X}", "{0:F}x}", "}", "{0:N100}", "{0:D2.5}"}) {
        EXPECT_EQ(nf.Format(pattern, 5), pattern);
    }
    EXPECT_EQ(nf.Format("{0:D}", 2.5), "{0:D}");  // whole numbers only
}

TEST(NumberFormat, UsesTheCulturesSeparatorsWithCommaAndPointAsFallback) {
    for (const char* culture : {"en", "ja", "ja-JP", "xx", ""}) {
        const NumberFormat nf = NumberFormat::ForCulture(culture);
        EXPECT_EQ(nf.Format("{0:N1}", 12345.67), "12,345.7") << culture;
    }
    NumberFormat custom;
    // This separator takes three bytes in UTF-8, so Format has to insert it as a string and cannot
    // assume one char per separator.
    custom.groupSeparator = "\u202F";
    custom.decimalSeparator = ",";
    EXPECT_EQ(custom.Format("{0:N0}", 1234567), "1\u202F234\u202F567");
    EXPECT_EQ(custom.Format("{0:F1}%", 12.345), "12,3%");
}

}  // namespace
}  // namespace engine
