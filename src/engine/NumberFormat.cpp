// NumberFormat: a small reader for the few composite number patterns the interface shows.
#include "engine/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <variant>

#include <fmt/format.h>

namespace engine {
namespace {

using Number = std::variant<std::int64_t, double>;

// Separators of the cultures we ship; every other culture uses the defaults of NumberFormat.
struct CultureSeparators {
    // Matched exactly, including case, against the part of the locale before its first '-' or '_'.
    std::string_view language;
    std::string_view group;
    std::string_view decimal;
};
constexpr CultureSeparators CULTURES[] = {
    {"en", ",", "."},
    {"ja", ",", "."},
};

// Expects bare digits, without sign or decimals. A separator goes before a digit when the count of
// digits left is a multiple of 3: "1234567" gets one at i = 1 (6 left) and i = 4 (3 left). The i >
// 0 test keeps "123" from starting with one.
std::string GroupDigits(std::string_view digits, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) {
            out += separator;
        }
        out += digits[i];
    }
    return out;
}

// Digit count after a format letter: empty gives `fallback`, anything but 0-99 gives none.
std::optional<int> Precision(std::string_view text, int fallback) {
    if (text.empty()) {
        return fallback;
    }
    int n = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    // Checking `end` rejects trailing characters: from_chars alone would read "2x" as 2.
    if (ec != std::errc{} || end != text.data() + text.size() || n < 0 || n > 99) {
        return std::nullopt;
    }
    return n;
}

// Integers beyond 2^53 may be rounded here, so the whole-number formats avoid this conversion.
double AsDouble(const Number& v) {
    return std::holds_alternative<double>(v) ? std::get<double>(v)
                                             : static_cast<double>(std::get<std::int64_t>(v));
}

// None means the format is not supported for this value; FormatComposite then gives back its
// pattern unchanged.
std::optional<std::string> FormatItem(const NumberFormat& nf, std::string_view format, const Number& value) {
    const bool isInt = std::holds_alternative<std::int64_t>(value);
    if (format.empty()) {
        if (isInt) {
            return fmt::format("{}", std::get<std::int64_t>(value));
        }
        std::string text = fmt::format("{}", std::get<double>(value));
        // fmt writes '.' whatever the culture, so it is swapped afterwards.
        if (auto dot = text.find('.'); dot != std::string::npos) {
            text.replace(dot, 1, nf.decimalSeparator);
        }
        return text;
    }
    if (format == "#,0") {
        return isInt ? nf.Grouped(std::get<std::int64_t>(value)) : nf.Grouped(std::get<double>(value), 0);
    }
    // Clearing bit 0x20 turns 'n' into 'N', so both cases of a letter work.
    const char letter = static_cast<char>(format[0] & ~0x20);  // upper case
    const std::string_view digits = format.substr(1);
    switch (letter) {
        case 'N': {
            auto d = Precision(digits, 2);
            if (!d) {
                return std::nullopt;
            }
            // Stays in integers so that large values keep all their digits.
            if (isInt && *d == 0) {
                return nf.Grouped(std::get<std::int64_t>(value));
            }
            return nf.Grouped(AsDouble(value), *d);
        }
        case 'F': {
            auto d = Precision(digits, 2);
            return d ? std::optional(nf.Fixed(AsDouble(value), *d)) : std::nullopt;
        }
        case 'D': {
            auto d = Precision(digits, 1);
            // Only integers have this format. The number is a minimum digit count: D3 shows 7 as
            // "007".
            if (!d || !isInt) {
                return std::nullopt;
            }
            const std::int64_t v = std::get<std::int64_t>(value);
            // Negated as unsigned because the magnitude of the smallest int64 does not fit in an
            // int64.
            const auto magnitude = v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
            // The padding applies to the magnitude alone, so -7 with D3 gives "-007".
            return fmt::format("{}{:0{}}", v < 0 ? "-" : "", magnitude, *d);
        }
        default:
            return std::nullopt;
    }
}

std::string FormatComposite(const NumberFormat& nf, std::string_view pattern, const Number& value) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // Must come before the single-brace checks: a doubled brace stands for one literal brace,
        // so "{{0}}" gives "{0}" with no value inserted.
        if ((c == '{' || c == '}') && i + 1 < pattern.size() && pattern[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        // From here on a malformed pattern or an unsupported item returns the whole pattern as
        // written, discarding any partial output.
        if (c == '}') {
            return std::string(pattern);
        }
        if (c != '{') {
            out += c;
            continue;
        }
        const auto close = pattern.find('}', i);
        if (close == std::string_view::npos) {
            return std::string(pattern);
        }
        const std::string_view item = pattern.substr(i + 1, close - i - 1);
        const auto colon = item.find(':');
        // Only argument 0 exists. In "{0:#,0}" the index is "0" and the format "#,0"; without a
        // colon the whole item is the index.
        if (item.substr(0, colon) != "0") {
            return std::string(pattern);
        }
        auto text = FormatItem(nf, colon == std::string_view::npos ? "" : item.substr(colon + 1), value);
        if (!text) {
            return std::string(pattern);
        }
        out += *text;
        // The loop's own increment then steps past the closing brace.
        i = close;
    }
    return out;
}

}  // namespace

NumberFormat NumberFormat::ForCulture(std::string_view locale) {
    // "en-US" and "en_US" both give "en"; a locale without a separator is used whole.
    const std::string_view language = locale.substr(0, locale.find_first_of("-_"));
    NumberFormat nf;
    for (const auto& culture : CULTURES) {
        if (culture.language == language) {
            nf.groupSeparator = culture.group;
            nf.decimalSeparator = culture.decimal;
        }
    }
    return nf;
}

// The two overloads keep the value's type, on which the choice of formats depends.
std::string NumberFormat::Format(std::string_view pattern, std::int64_t value) const {
    return FormatComposite(*this, pattern, value);
}

std::string NumberFormat::Format(std::string_view pattern, double value) const {
    return FormatComposite(*this, pattern, value);
}

std::string NumberFormat::Grouped(std::int64_t value) const {
    const auto magnitude =
        value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    // The sign is added after grouping; counted as a digit, it would turn -123 into "-,123".
    return (value < 0 ? "-" : "") + GroupDigits(fmt::format("{}", magnitude), groupSeparator);
}

std::string NumberFormat::Grouped(double value, int decimals) const {
    // Infinity and NaN have no digits to group.
    if (!std::isfinite(value)) {
        return fmt::format("{}", value);
    }
    std::string text = fmt::format("{:.{}f}", std::fabs(value), decimals);
    const bool zero = text.find_first_not_of("0.") == std::string::npos;  // no "-0" after rounding
    const auto dot = text.find('.');
    // -1234.5 with 2 decimals is "1234.50" here; the part before the dot becomes "-1,234", and the
    // rest follows the culture's separator. With 0 decimals there is no dot and all the text is
    // grouped.
    std::string out = (value < 0 && !zero ? "-" : "") + GroupDigits(text.substr(0, dot), groupSeparator);
    if (dot != std::string::npos) {
        out += decimalSeparator + text.substr(dot + 1);
    }
    return out;
}

std::string NumberFormat::Fixed(double value, int decimals) const {
    if (!std::isfinite(value)) {
        return fmt::format("{}", value);
    }
    std::string text = fmt::format("{:.{}f}", std::fabs(value), decimals);
    // Tests the rounded text, not the value: -0.004 with 2 decimals is "0.00" and gets no minus
    // sign.
    const bool zero = text.find_first_not_of("0.") == std::string::npos;
    if (auto dot = text.find('.'); dot != std::string::npos) {
        text.replace(dot, 1, decimalSeparator);
    }
    return (value < 0 && !zero ? "-" : "") + text;
}

}  // namespace engine
