// The relay's log as one JSON object per line, for log collectors:
// {"time":"2027-01-04T12:00:00.123Z","level":"info","logger":"","message":"relay: ..."}.
#pragma once

#include <spdlog/formatter.h>

#include <memory>

namespace relay {

class JsonLogFormatter final : public spdlog::formatter {
  public:
    void format(const spdlog::details::log_msg& message, spdlog::memory_buf_t& out) override;
    std::unique_ptr<spdlog::formatter> clone() const override;
};

}  // namespace relay
