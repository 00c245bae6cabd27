// Reading the relay's metrics page, so a load run can leave what the relay counted beside its own counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace relayload {

// The body of GET http://127.0.0.1:port/metrics; none when it did not answer 200 within a few seconds.
std::optional<std::string> ScrapeMetrics(uint16_t port);

}  // namespace relayload
