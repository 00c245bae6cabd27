// The lobby filter: a small SQL-like condition over a room's lobby-visible properties, parsed into a
// tree and evaluated here. The text never reaches an SQL engine or anything that executes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace relay {

using PropertyValue = std::variant<int64_t, std::string>;
using Properties = std::map<std::string, PropertyValue, std::less<>>;

// Grammar (keywords case-insensitive, NOT binds tighter than AND, AND tighter than OR):
//   or         := and { OR and }
//   and        := not { AND not }
//   not        := NOT not | primary
//   primary    := '(' or ')' | operand compare-op operand | operand [NOT] BETWEEN operand AND operand
//   operand    := name | ['+'|'-'] digits | 'text with '' for a quote'
//   compare-op := = | <> | < | <= | > | >=
// Names are case-sensitive. BETWEEN is inclusive. Comparing a number with a text is false, as is any
// comparison involving a property the room lacks (NOT of it is then true).
class Filter {
  public:
    struct Error {
        std::string message;
    };

    // Parses a lobby filter text of at most maxLength bytes; a syntax error or an over-long text gives an
    // Error.
    static std::variant<Filter, Error> Parse(std::string_view text, size_t maxLength);
    // True when the room's lobby-visible properties satisfy the filter; a property the room lacks makes its
    // comparison false.
    bool Matches(const Properties& roomProperties) const;
    // The property names the filter mentions, so the server can refuse names no room of the lobby declares
    // lobby-visible.
    const std::set<std::string, std::less<>>& Names() const { return names_; }

    // The integers one property must lie in (inclusive) for the filter to hold.
    struct Range {
        std::string name;
        int64_t low = 0;
        int64_t high = 0;
    };
    // The range the filter's top level demands of one property (the game's "C0 BETWEEN a AND b", or one
    // such term of an AND), so an ordered index can find the candidates; none when it demands none.
    const std::optional<Range>& RequiredRange() const { return range_; }
    // True when the filter is that range and nothing more: every room in the range matches.
    bool IsOnlyRange() const { return onlyRange_; }

    // The tree as nested JSON arrays, for the cluster's lobby script to evaluate on the rooms it holds
    // (FilterTree.cpp describes the form). Evaluating it gives what Matches gives.
    nlohmann::json Tree() const;

    // Deeper nesting of parentheses and NOT than this is refused, so neither parsing nor evaluation can
    // exhaust the stack.
    static constexpr int kMaxDepth = 32;

  private:
    friend class FilterParser;

    enum class Comparison { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

    // A property of the room (name) or a literal value.
    struct Operand {
        bool isProperty = false;
        std::string name;
        PropertyValue literal;
    };

    // The tree is kept flat; children are indices into nodes_. AND and OR hold all their terms, so a long
    // chain does not make the tree deep.
    struct Node {
        enum class Kind { Or, And, Not, Compare, Between } kind = Kind::Compare;
        std::vector<size_t> children;
        Comparison comparison = Comparison::Equal;
        Operand subject;  // the left side of a comparison, the tested value of BETWEEN
        Operand low;      // the right side of a comparison, the lower bound of BETWEEN
        Operand high;     // the upper bound of BETWEEN
    };

    Filter() = default;
    bool Evaluate(size_t node, const Properties& properties) const;
    nlohmann::json TreeOf(size_t node) const;
    // The range a comparison or BETWEEN node demands of a property, if it is one of those.
    std::optional<Range> RangeOf(const Node& node) const;
    void FindRequiredRange();

    std::vector<Node> nodes_;
    size_t root_ = 0;
    std::set<std::string, std::less<>> names_;
    std::optional<Range> range_;
    bool onlyRange_ = false;
};

}  // namespace relay
