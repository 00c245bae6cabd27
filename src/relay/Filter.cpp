// The lobby filter's tokenizer, recursive-descent parser and tree evaluator.
#include "relay/Filter.h"

#include <algorithm>
#include <compare>
#include <limits>
#include <optional>
#include <utility>

namespace relay {

namespace {

// Turns filter text into a flat tree of nodes and evaluates that tree against a room's properties.
// Parse checks the length, has the Tokenizer cut the text into tokens, hands them to FilterParser,
// and then derives the required range from the finished tree. Each stage returns a variant of its
// result or an Error, and the next stage starts only after the error case has been ruled out.
// Matches walks the tree from the root, and a comparison that lacks a value or mixes types counts
// as false.
struct Token {
    enum class Kind { Name, Keyword, Integer, String, Symbol, End } kind = Kind::End;
    size_t offset = 0;
    std::string text;   // name, upper-case keyword, symbol, or the string literal's value
    int64_t value = 0;  // integer literal
};

// ASCII only, whatever the process locale: the same text must mean the same filter everywhere.
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsNameStart(char c) {
    return IsLetter(c) || c == '_';
}
bool IsNamePart(char c) {
    return IsNameStart(c) || IsDigit(c);
}
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
char ToUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Offsets count bytes from zero in the original text, so a character after multi-byte text has a
// higher number than its visual position.
std::string AtByte(size_t offset) {
    return " at byte " + std::to_string(offset);
}

std::string Describe(char c) {
    if (c >= ' ' && c <= '~') {
        return std::string("'") + c + "'";
    }
    static const char* const kHex = "0123456789abcdef";
    // Plain char may be signed, and shifting a negative value would index before the table. As
    // unsigned, byte 195 gives 195 >> 4 = 12 and 195 & 15 = 3, printed as 0xc3.
    const auto byte = static_cast<unsigned char>(c);
    return std::string("byte 0x") + kHex[byte >> 4] + kHex[byte & 15];
}

std::string Describe(const Token& token) {
    switch (token.kind) {
        case Token::Kind::Name:
            return "name '" + token.text + "'";
        case Token::Kind::Keyword:
            return token.text;
        case Token::Kind::Integer:
            return "number " + std::to_string(token.value);
        case Token::Kind::String:
            // The literal's content is left out of the message, unlike a name or number.
            return "text literal";
        case Token::Kind::Symbol:
            return "'" + token.text + "'";
        case Token::Kind::End:
            break;
    }
    return "end of filter";
}

// Returns the upper-case spelling, so the parser can compare token text exactly even though "and",
// "And" and "AND" are all accepted. These four words are thereby reserved: a property with such a
// name cannot be mentioned in a filter.
std::optional<std::string> KeywordOf(std::string_view word) {
    std::string upper(word);
    for (char& c : upper) {
        c = ToUpper(c);
    }
    if (upper == "AND" || upper == "OR" || upper == "NOT" || upper == "BETWEEN") {
        return upper;
    }
    return std::nullopt;
}

// Splits the text into tokens, ending with an End token; the first bad character gives an error.
class Tokenizer {
  public:
    // Keeps a view, so the text must outlive the tokenizer. The tokens own copies of their text
    // and may outlive both.
    explicit Tokenizer(std::string_view text) : text_(text) {}

    // Each round skips spaces and then takes one token. Next either moves past at least one byte
    // or returns an error, so the loop ends.
    std::variant<std::vector<Token>, Filter::Error> Run() {
        std::vector<Token> tokens;
        while (true) {
            while (pos_ < text_.size() && IsSpace(text_[pos_])) {
                ++pos_;
            }
            if (pos_ == text_.size()) {
                // The End token carries the text's length as its offset, so an error about a
                // missing piece points just past the last byte. The parser relies on this token to
                // look ahead without checking for the end of the list.
                tokens.push_back(Token{Token::Kind::End, pos_, {}, 0});
                return tokens;
            }
            auto token = Next();
            if (auto* error = std::get_if<Filter::Error>(&token)) {
                return std::move(*error);
            }
            tokens.push_back(std::move(std::get<Token>(token)));
        }
    }

  private:
    // Expects pos_ to be on a non-space byte inside the text, which Run ensures. The first byte
    // decides the kind of token.
    std::variant<Token, Filter::Error> Next() {
        const size_t start = pos_;
        const char c = text_[pos_];
        if (IsNameStart(c)) {
            while (pos_ < text_.size() && IsNamePart(text_[pos_])) {
                ++pos_;
            }
            const std::string_view word = text_.substr(start, pos_ - start);
            if (auto keyword = KeywordOf(word)) {
                return Token{Token::Kind::Keyword, start, std::move(*keyword), 0};
            }
            return Token{Token::Kind::Name, start, std::string(word), 0};
        }
        // A sign belongs to the number only when a digit follows directly: "C0 >-5" gives a name,
        // the symbol ">" and the number -5, while "- 5" is an error. There is no arithmetic, so
        // "C0-5" becomes a name followed by a number, which the parser then refuses.
        if (IsDigit(c) || ((c == '-' || c == '+') && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1]))) {
            return Integer();
        }
        if (c == '-' || c == '+') {
            return Filter::Error{"expected a digit after '" + std::string(1, c) + "'" + AtByte(start)};
        }
        if (c == '\'') {
            return String();
        }
        // The two-character symbols come first because the first match wins. With "<" ahead of
        // "<=", the text "<=" would split into "<" and "=".
        for (std::string_view symbol : {"<>", "<=", ">=", "<", ">", "=", "(", ")"}) {
            if (text_.substr(pos_, symbol.size()) == symbol) {
                pos_ += symbol.size();
                return Token{Token::Kind::Symbol, start, std::string(symbol), 0};
            }
        }
        return Filter::Error{"unexpected " + Describe(c) + AtByte(start)};
    }

    std::variant<Token, Filter::Error> Integer() {
        const size_t start = pos_;
        const bool negative = text_[pos_] == '-';
        if (text_[pos_] == '-' || text_[pos_] == '+') {
            ++pos_;
        }
        // Accumulate the magnitude unsigned: the most negative value has no positive counterpart.
        const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{std::numeric_limits<int64_t>::max()};
        uint64_t magnitude = 0;
        bool overflow = false;
        while (pos_ < text_.size() && IsDigit(text_[pos_])) {
            const auto digit = static_cast<uint64_t>(text_[pos_] - '0');
            // Tests before multiplying, so the unsigned value cannot wrap. For a positive number
            // the limit ends in 807: at magnitude 922337203685477580 a 7 still fits, since (limit
            // - 7) / 10 is that same value, but for an 8 the quotient is one less and the number
            // overflows.
            if (magnitude > (limit - digit) / 10) {
                overflow = true;
            } else {
                magnitude = magnitude * 10 + digit;
            }
            // Digits are consumed even after an overflow, so the whole number is passed over
            // before the error is reported at its start.
            ++pos_;
        }
        if (overflow) {
            return Filter::Error{"number out of the 64-bit integer range" + AtByte(start)};
        }
        // Without this check "12abc" would be read as the number 12 followed by the name abc. It
        // is refused at byte 2 instead.
        if (pos_ < text_.size() && IsNamePart(text_[pos_])) {
            return Filter::Error{"unexpected " + Describe(text_[pos_]) + " in a number" + AtByte(pos_)};
        }
        // Negating in unsigned arithmetic keeps the lowest value valid: 0 - 2^63 is again 2^63,
        // which converts to the minimum int64_t.
        const int64_t value =
            negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
        return Token{Token::Kind::Integer, start, {}, value};
    }

    // Starts on the opening quote and steps over it. A doubled quote stands for one quote, so
    // 'it''s' yields it's, and '' alone yields an empty text. Other bytes, line breaks included,
    // are taken as they are.
    std::variant<Token, Filter::Error> String() {
        const size_t start = pos_++;
        std::string value;
        while (pos_ < text_.size()) {
            const char c = text_[pos_++];
            if (c != '\'') {
                // A quote ends the literal unless another follows immediately. The size check
                // comes first because the closing quote may be the last byte of the text.
                value += c;
            } else if (pos_ < text_.size() && text_[pos_] == '\'') {
                value += '\'';
                ++pos_;
            } else {
                return Token{Token::Kind::String, start, std::move(value), 0};
            }
        }
        // Points at the opening quote, since the missing end has no position of its own.
        return Filter::Error{"unterminated text literal" + AtByte(start)};
    }

    std::string_view text_;
    size_t pos_ = 0;
};

}  // namespace

// Builds the flat tree from the tokens; the first error stops it.
class FilterParser {
  public:
    using Node = Filter::Node;
    using Operand = Filter::Operand;
    using Comparison = Filter::Comparison;

    explicit FilterParser(std::vector<Token> tokens) : tokens_(std::move(tokens)) {}

    // A complete filter must use up all tokens: "a = 1 b" parses as a condition and then fails
    // here on the leftover name. The parser gives away its filter or error, so Run is meant for
    // one call per parser.
    std::variant<Filter, Filter::Error> Run() {
        filter_.root_ = ParseOr(0);
        if (!error_ && Peek().kind != Token::Kind::End) {
            Fail("unexpected " + Describe(Peek()), Peek().offset);
        }
        if (error_) {
            return std::move(*error_);
        }
        return std::move(filter_);
    }

  private:
    // Returned in place of a node index after a failure. It may briefly be stored as a child or
    // root, but Run returns the error instead of the filter then, so it is not used as an index.
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    // pos_ stays within the list because it advances only past a token already recognised as
    // something other than End.
    const Token& Peek() const { return tokens_[pos_]; }
    bool IsKeyword(std::string_view keyword) const {
        return Peek().kind == Token::Kind::Keyword && Peek().text == keyword;
    }
    bool IsSymbol(std::string_view symbol) const {
        return Peek().kind == Token::Kind::Symbol && Peek().text == symbol;
    }
    // Keeps the first error and ignores later ones, so the message names the place where parsing
    // first went wrong. Returning kNone lets callers fail and return in one statement.
    size_t Fail(std::string what, size_t offset) {
        if (!error_) {
            error_ = Filter::Error{std::move(what) + AtByte(offset)};
        }
        return kNone;
    }
    // Nodes are added after their children, so a child's index is lower than its parent's. Indices
    // stay valid as the vector grows, where pointers to nodes would not.
    size_t Add(Node node) {
        filter_.nodes_.push_back(std::move(node));
        return filter_.nodes_.size() - 1;
    }

    // Parses terms joined by the keyword; a single term is returned as it is.
    template <typename Term>
    size_t ParseChain(Node::Kind kind, std::string_view keyword, Term term) {
        const size_t first = term();
        if (error_ || !IsKeyword(keyword)) {
            return first;
        }
        Node chain;
        chain.kind = kind;
        chain.children.push_back(first);
        while (!error_ && IsKeyword(keyword)) {
            ++pos_;
            chain.children.push_back(term());
        }
        return error_ ? kNone : Add(std::move(chain));
    }

    size_t ParseOr(int depth) {
        return ParseChain(Node::Kind::Or, "OR", [&] { return ParseAnd(depth); });
    }

    size_t ParseAnd(int depth) {
        return ParseChain(Node::Kind::And, "AND", [&] { return ParseNot(depth); });
    }

    // The depth counts enclosing parentheses and NOTs together and is tested before descending.
    // Levels 0 to 31 may open another one, so 32 nested parentheses pass and the 33rd is refused.
    size_t ParseNot(int depth) {
        if (IsKeyword("NOT") || IsSymbol("(")) {
            if (depth >= Filter::kMaxDepth) {
                return Fail("nesting deeper than " + std::to_string(Filter::kMaxDepth) + " levels",
                            Peek().offset);
            }
        }
        if (IsKeyword("NOT")) {
            ++pos_;
            Node node;
            node.kind = Node::Kind::Not;
            // Recursing here rather than into ParseOr makes NOT cover just the next term: "NOT a =
            // 1 AND b = 2" means (NOT a = 1) AND b = 2.
            node.children.push_back(ParseNot(depth + 1));
            return error_ ? kNone : Add(std::move(node));
        }
        if (IsSymbol("(")) {
            // Remembered so that a missing ')' can be reported together with the parenthesis it
            // should close.
            const size_t open = Peek().offset;
            ++pos_;
            const size_t inner = ParseOr(depth + 1);
            if (error_) {
                return kNone;
            }
            if (!IsSymbol(")")) {
                return Fail("expected ')' to close the '(' at byte " + std::to_string(open) + ", found " +
                                Describe(Peek()),
                            Peek().offset);
            }
            ++pos_;
            // Parentheses leave no node of their own, so "(C0 = 5)" has the comparison itself as
            // root and still yields a required range.
            return inner;
        }
        return ParseCondition();
    }

    // Reads one comparison or BETWEEN with its operands. The subject may be a literal too, as in
    // "5 < C0".
    size_t ParseCondition() {
        Node node;
        if (!ParseOperand(node.subject)) {
            return kNone;
        }
        bool negated = false;
        // A NOT after the subject is valid only in front of BETWEEN. The NOT that precedes a whole
        // condition is handled in ParseNot.
        if (IsKeyword("NOT")) {
            ++pos_;
            if (!IsKeyword("BETWEEN")) {
                return Fail("expected BETWEEN after NOT, found " + Describe(Peek()), Peek().offset);
            }
            negated = true;
        }
        if (IsKeyword("BETWEEN")) {
            ++pos_;
            node.kind = Node::Kind::Between;
            if (!ParseOperand(node.low)) {
                return kNone;
            }
            // This AND belongs to BETWEEN and is consumed here, before ParseAnd can take it for a
            // conjunction. In "C0 BETWEEN 1 AND 5 AND C1 = 2" the first AND separates the bounds
            // and the second joins two terms.
            if (!IsKeyword("AND")) {
                return Fail("expected AND in BETWEEN, found " + Describe(Peek()), Peek().offset);
            }
            ++pos_;
            if (!ParseOperand(node.high)) {
                return kNone;
            }
        } else {
            const auto comparison = ComparisonOf(Peek());
            if (!comparison) {
                return Fail(
                    "expected a comparison (=, <>, <, <=, >, >=) or BETWEEN, found " + Describe(Peek()),
                    Peek().offset);
            }
            ++pos_;
            node.kind = Node::Kind::Compare;
            node.comparison = *comparison;
            if (!ParseOperand(node.low)) {
                return kNone;
            }
        }
        const size_t condition = Add(std::move(node));
        if (!negated) {
            return condition;
        }
        // NOT BETWEEN is stored as a Not node over the Between node. It is therefore true for a
        // room that lacks the property, just as with NOT written in front, and it yields no
        // required range.
        Node negation;
        negation.kind = Node::Kind::Not;
        negation.children.push_back(condition);
        return Add(std::move(negation));
    }

    static std::optional<Comparison> ComparisonOf(const Token& token) {
        if (token.kind != Token::Kind::Symbol) {
            return std::nullopt;
        }
        if (token.text == "=")
            return Comparison::Equal;
        if (token.text == "<>")
            return Comparison::NotEqual;
        if (token.text == "<")
            return Comparison::Less;
        if (token.text == "<=")
            return Comparison::LessEqual;
        if (token.text == ">")
            return Comparison::Greater;
        if (token.text == ">=")
            return Comparison::GreaterEqual;
        return std::nullopt;
    }

    // Fills the operand and steps past its token, or records an error and leaves the position
    // alone. Names are collected from either side of a comparison and from the bounds of BETWEEN,
    // with repeats kept once.
    bool ParseOperand(Operand& operand) {
        const Token& token = Peek();
        switch (token.kind) {
            case Token::Kind::Name:
                operand.isProperty = true;
                operand.name = token.text;
                filter_.names_.insert(token.text);
                break;
            case Token::Kind::Integer:
                operand.literal = token.value;
                break;
            case Token::Kind::String:
                operand.literal = token.text;
                break;
            default:
                Fail("expected a property name, number or text literal, found " + Describe(token),
                     token.offset);
                return false;
        }
        ++pos_;
        return true;
    }

    std::vector<Token> tokens_;
    size_t pos_ = 0;
    Filter filter_;
    std::optional<Filter::Error> error_;
};

std::variant<Filter, Filter::Error> Filter::Parse(std::string_view text, size_t maxLength) {
    // Checked before tokenizing, so an over-long text costs no more than this comparison.
    if (text.size() > maxLength) {
        return Error{"filter is " + std::to_string(text.size()) + " bytes long, the limit is " +
                     std::to_string(maxLength)};
    }
    auto tokens = Tokenizer(text).Run();
    if (auto* error = std::get_if<Error>(&tokens)) {
        return std::move(*error);
    }
    auto& list = std::get<std::vector<Token>>(tokens);
    // The End token is present even for blank text, so a list of one means nothing but spaces was
    // given.
    if (list.size() == 1) {
        return Error{"filter is empty"};
    }
    auto parsed = FilterParser(std::move(list)).Run();
    if (auto* filter = std::get_if<Filter>(&parsed)) {
        // Done once here, since the tree no longer changes, and only on success, because it reads
        // the root node.
        filter->FindRequiredRange();
    }
    return parsed;
}

// Gives a range only when a property on the left is compared with integer literals. "C0 = 'x'",
// "C0 < C1" and "5 < C0" give none, and such conditions are left to Evaluate.
std::optional<Filter::Range> Filter::RangeOf(const Node& node) const {
    if ((node.kind != Node::Kind::Compare && node.kind != Node::Kind::Between) || !node.subject.isProperty) {
        return std::nullopt;
    }
    const auto integer = [](const Operand& operand) -> std::optional<int64_t> {
        const auto* value = operand.isProperty ? nullptr : std::get_if<int64_t>(&operand.literal);
        return value ? std::optional<int64_t>(*value) : std::nullopt;
    };
    constexpr int64_t lowest = std::numeric_limits<int64_t>::min();
    constexpr int64_t highest = std::numeric_limits<int64_t>::max();
    const auto low = integer(node.low);
    if (!low) {
        return std::nullopt;
    }
    // Starts as the single value that Equal needs. The other cases replace one or both ends.
    Range range{node.subject.name, *low, *low};
    if (node.kind == Node::Kind::Between) {
        const auto high = integer(node.high);
        if (!high) {
            return std::nullopt;
        }
        // Bounds in the wrong order, as in BETWEEN 9 AND 3, give a range with low above high,
        // which matches nothing, in agreement with Evaluate.
        range.high = *high;
        return range;
    }
    switch (node.comparison) {
        case Comparison::Equal:
            return range;
        case Comparison::NotEqual:
            return std::nullopt;
        case Comparison::Less:  // an empty range (low above high) when nothing can be less
            // "C0 < 10" becomes lowest to 9. The lowest value is handled apart because subtracting
            // 1 from it would overflow.
            return *low == lowest ? Range{range.name, 1, 0} : Range{range.name, lowest, *low - 1};
        case Comparison::LessEqual:
            return Range{range.name, lowest, *low};
        case Comparison::Greater:
            return *low == highest ? Range{range.name, 1, 0} : Range{range.name, *low + 1, highest};
        case Comparison::GreaterEqual:
            return Range{range.name, *low, highest};
    }
    return std::nullopt;
}

void Filter::FindRequiredRange() {
    const Node& root = nodes_[root_];
    if (root.kind != Node::Kind::And) {
        range_ = RangeOf(root);
        // With a single condition as root, the range and the filter say the same thing. On the AND
        // path onlyRange_ stays false even if all terms were merged, so candidates still have to
        // go through Matches.
        onlyRange_ = range_.has_value();
        return;
    }
    // Every term of an AND must hold: the terms on the first property with a range narrow it together.
    for (size_t child : root.children) {
        const auto term = RangeOf(nodes_[child]);
        // Skipping a term is sound because the range then merely admits more rooms than the filter
        // does. Nested AND nodes are skipped as well; only direct terms are looked at.
        if (!term || (range_ && term->name != range_->name)) {
            continue;
        }
        if (!range_) {
            range_ = term;
        } else {
            // Intersects the two ranges. "C0 >= 10 AND C1 = 3 AND C0 < 20" starts with 10 to
            // highest, skips C1, and narrows to 10 to 19. Contradicting terms such as "C0 < 5 AND
            // C0 > 8" leave low 9 above high 4, an empty range.
            range_->low = std::max(range_->low, term->low);
            range_->high = std::min(range_->high, term->high);
        }
    }
}

bool Filter::Matches(const Properties& roomProperties) const {
    return Evaluate(root_, roomProperties);
}

namespace {

// The operand's value in this room, or none when it names a property the room lacks.
const PropertyValue* ValueOf(const auto& operand, const Properties& properties) {
    if (!operand.isProperty) {
        return &operand.literal;
    }
    const auto found = properties.find(operand.name);
    return found == properties.end() ? nullptr : &found->second;
}

// Three-way comparison of two values of the same type; none when the types differ.
std::optional<std::strong_ordering> Compare(const PropertyValue& a, const PropertyValue& b) {
    // Also guards the std::get calls below, which would throw on a different type.
    if (a.index() != b.index()) {
        return std::nullopt;
    }
    if (const auto* number = std::get_if<int64_t>(&a)) {
        return *number <=> std::get<int64_t>(b);
    }
    // Text is ordered byte by byte, without regard to locale: "B" sorts before "a", and "ab"
    // before "abc".
    return std::get<std::string>(a).compare(std::get<std::string>(b)) <=> 0;
}

}  // namespace

// Recurses once per tree level, which the parser's depth limit keeps bounded. Or and And stop at
// the first child that settles the result.
bool Filter::Evaluate(size_t index, const Properties& properties) const {
    const Node& node = nodes_[index];
    switch (node.kind) {
        case Node::Kind::Or:
            for (size_t child : node.children) {
                if (Evaluate(child, properties)) {
                    return true;
                }
            }
            return false;
        case Node::Kind::And:
            for (size_t child : node.children) {
                if (!Evaluate(child, properties)) {
                    return false;
                }
            }
            return true;
        case Node::Kind::Not:
            return !Evaluate(node.children.front(), properties);
        case Node::Kind::Compare: {
            const PropertyValue* left = ValueOf(node.subject, properties);
            const PropertyValue* right = ValueOf(node.low, properties);
            const auto order = left && right ? Compare(*left, *right) : std::nullopt;
            // No order means a missing property or differing types, and then even "<>" is false.
            // For a room without C0, "C0 <> 5" is false while "NOT C0 = 5" is true.
            if (!order) {
                return false;
            }
            switch (node.comparison) {
                case Comparison::Equal:
                    return *order == 0;
                case Comparison::NotEqual:
                    return *order != 0;
                case Comparison::Less:
                    return *order < 0;
                case Comparison::LessEqual:
                    return *order <= 0;
                case Comparison::Greater:
                    return *order > 0;
                case Comparison::GreaterEqual:
                    return *order >= 0;
            }
            return false;
        }
        case Node::Kind::Between: {
            const PropertyValue* value = ValueOf(node.subject, properties);
            const PropertyValue* low = ValueOf(node.low, properties);
            const PropertyValue* high = ValueOf(node.high, properties);
            if (!value || !low || !high) {
                return false;
            }
            const auto fromLow = Compare(*value, *low);
            const auto toHigh = Compare(*value, *high);
            // Both bounds must be comparable with the value, so a number tested against one number
            // and one text does not match.
            return fromLow && toHigh && *fromLow >= 0 && *toHigh <= 0;
        }
    }
    return false;
}

}  // namespace relay
