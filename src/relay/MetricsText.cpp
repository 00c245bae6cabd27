// Writing the text format: escapes, number forms, histogram buckets.
#include "relay/MetricsText.h"

#include <fmt/format.h>

#include <cmath>

namespace relay {
namespace {

// HELP text escapes backslash and newline; a label value also the double quote.
void AppendEscaped(std::string& out, std::string_view text, bool quote) {
    for (const char c : text) {
        // Going through the input once, character by character, keeps the backslashes added here
        // from being escaped again.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\n') {
            // A raw newline would end the line in the middle of the text and break the format.
            out += "\\n";
        } else if (c == '"' && quote) {
            out += "\\\"";
        } else {
            out += c;
        }
    }
}

std::string Number(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    // Infinity equals its own floor, so it has to be caught before the whole-number test below.
    if (std::isinf(value)) {
        return value > 0 ? "+Inf" : "-Inf";
    }
    // Counts stay exact integers; other values keep the digits that tell them apart.
    if (value == std::floor(value) && std::fabs(value) < 9.007199254740992e15) {
        // The limit is 2^53, below which a double holds whole numbers exactly and the cast cannot
        // overflow. 12.0 is written as "12", while 0.25 goes to the last line.
        return fmt::format("{}", static_cast<int64_t>(value));
    }
    return fmt::format("{}", value);
}

}  // namespace

// Name and type are written unescaped, so they must already be valid for the format. Nothing
// checks for a repeated family.
void MetricsText::Family(std::string_view name, std::string_view type, std::string_view help) {
    text_ += "# HELP ";
    text_ += name;
    text_ += ' ';
    AppendEscaped(text_, help, false);
    text_ += "\n# TYPE ";
    text_ += name;
    text_ += ' ';
    text_ += type;
    text_ += '\n';
}

void MetricsText::Sample(std::string_view name, double value, const Labels& labels) {
    text_ += name;
    // Without labels the braces are left out: "name 3" as against "name{a=\"1\",b=\"2\"} 3". Only
    // label values are escaped, not label names.
    if (!labels.empty()) {
        text_ += '{';
        for (size_t i = 0; i < labels.size(); ++i) {
            if (i > 0) {
                text_ += ',';
            }
            text_ += labels[i].first;
            text_ += "=\"";
            AppendEscaped(text_, labels[i].second, true);
            text_ += '"';
        }
        text_ += '}';
    }
    text_ += ' ';
    text_ += Number(value);
    text_ += '\n';
}

void MetricsText::Samples(std::string_view name, const LatencyHistogram& histogram, const Labels& labels) {
    const std::string bucket = std::string(name) + "_bucket";
    // Runs one step past the last bound for the +Inf bucket: with three bounds, i goes 0 to 3, and
    // at 3 there is no bound to read, so Count() is used. The format requires that bucket to equal
    // the _count sample.
    for (size_t i = 0; i <= LatencyHistogram::BOUNDS.size(); ++i) {
        // A fresh copy each round, so that one "le" label does not pile up on the next.
        Labels withBound = labels;
        withBound.emplace_back("le", i < LatencyHistogram::BOUNDS.size()
                                         ? fmt::format("{}", LatencyHistogram::BOUNDS[i])
                                         : std::string("+Inf"));
        Sample(bucket,
               static_cast<double>(i < LatencyHistogram::BOUNDS.size() ? histogram.AtMost(i)
                                                                       : histogram.Count()),
               withBound);
    }
    Sample(std::string(name) + "_sum", histogram.SumSeconds(), labels);
    Sample(std::string(name) + "_count", static_cast<double>(histogram.Count()), labels);
}

}  // namespace relay
