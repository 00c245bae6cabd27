// The outcome of reading outside input: a value, or the reason it was refused (nothing is built then).
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace rules {

struct ParseError {
    std::string message;
};

template <class T>
class Parsed {
  public:
    Parsed(T value) : content(std::move(value)) {}
    Parsed(ParseError error) : content(std::move(error)) {}

    bool HasValue() const { return std::holds_alternative<T>(content); }
    explicit operator bool() const { return HasValue(); }

    // Only when HasValue().
    const T& Value() const& { return std::get<T>(content); }
    T& Value() & { return std::get<T>(content); }
    T&& Value() && { return std::get<T>(std::move(content)); }

    // Only when !HasValue().
    const std::string& Error() const { return std::get<ParseError>(content).message; }

  private:
    std::variant<T, ParseError> content;
};

}  // namespace rules
