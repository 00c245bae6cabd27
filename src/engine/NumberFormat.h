// Number texts in a culture's style: composite patterns "{0:#,0}", "{0:N0}", "{0:F1}", "{0:D}" and
// "{0}" with literal text around them ("{0:F1}%", "{0} s"), using the culture's separators.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class NumberFormat {
  public:
    std::string groupSeparator = ",";
    std::string decimalSeparator = ".";

    // The separators of a locale code ("en", "ja", "de-AT"); comma and point when we know none.
    static NumberFormat ForCulture(std::string_view locale);

    // Fills `pattern`'s "{0…}" items with `value`; "{{" and "}}" stand for braces. Formats:
    // "#,0" and "N<d>" group thousands (d decimals, 2 when omitted for N), "F<d>" fixed decimals
    // (2 when omitted), "D<d>" at least d digits, none the plain number. An unknown format or a
    // malformed pattern gives the pattern back unchanged.
    std::string Format(std::string_view pattern, std::int64_t value) const;
    std::string Format(std::string_view pattern, double value) const;
    std::string Format(std::string_view pattern, int value) const {
        return Format(pattern, std::int64_t{value});
    }
    std::string Format(std::string_view pattern, float value) const { return Format(pattern, double{value}); }

    // The number with thousands grouped and `decimals` digits after the separator.
    std::string Grouped(double value, int decimals) const;
    std::string Grouped(std::int64_t value) const;
    // The number with exactly `decimals` digits after the separator, no grouping.
    std::string Fixed(double value, int decimals) const;
};

}  // namespace engine
