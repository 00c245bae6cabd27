// The Prometheus text exposition format (version 0.0.4), written by hand as the relay has no client
// library for it: each family's HELP and TYPE lines, then its samples with escaped label values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "relay/LatencyHistogram.h"

namespace relay {

class MetricsText {
  public:
    using Labels = std::vector<std::pair<std::string_view, std::string>>;
    static constexpr std::string_view CONTENT_TYPE = "text/plain; version=0.0.4; charset=utf-8";

    // Starts a family; its samples follow. A counter's name ends in "_total".
    void Counter(std::string_view name, std::string_view help) { Family(name, "counter", help); }
    void Gauge(std::string_view name, std::string_view help) { Family(name, "gauge", help); }
    void Histogram(std::string_view name, std::string_view help) { Family(name, "histogram", help); }

    // One sample of the family begun last (`name` is its name, or a histogram's name with a suffix).
    void Sample(std::string_view name, double value, const Labels& labels = {});
    // A histogram's buckets, sum and count, in seconds.
    void Samples(std::string_view name, const LatencyHistogram& histogram, const Labels& labels = {});

    const std::string& Text() const { return text_; }

  private:
    void Family(std::string_view name, std::string_view type, std::string_view help);

    std::string text_;
};

}  // namespace relay
