// One argument of a localized text's "{0}" placeholders: an integer, a real number or a text.
#pragma once

#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

class FormatArg {
  public:
    using Value = std::variant<std::int64_t, double, std::string>;

    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) FormatArg(T v)
        : value(static_cast<std::int64_t>(v)) {}
    template <std::floating_point T>
    FormatArg(T v) : value(static_cast<double>(v)) {}
    FormatArg(std::string v) : value(std::move(v)) {}
    FormatArg(std::string_view v) : value(std::string(v)) {}
    FormatArg(const char* v) : value(std::string(v)) {}

    const Value& Get() const { return value; }

  private:
    Value value;
};

}  // namespace engine
