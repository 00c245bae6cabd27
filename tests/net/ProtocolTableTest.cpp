// The message tables: the comment table in Protocol.h says what they say, and every field of every message
// is tried at its edges (one below and at each end of its range, the wrong kind, missing, repeated), with
// the cases generated from the tables so a new field is tried the day it is added.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "TableInfo.h"
#include "support/Boundary.h"

namespace net {
namespace {

using nlohmann::json;
using table::Kind;
using table::Row;
using table::TableInfo;
using testing_support::AroundMax;
using testing_support::AroundMin;

// Spells the two large bounds as powers of two, as the header's table does. The match is by value,
// so a limit that happens to equal one of them is spelled that way too.
std::string Number(uint64_t value) {
    if (value == table::MAX_UINT32) {
        return "2^32-1";
    }
    if (value == table::MAX_ACTOR) {
        return "2^31-1";
    }
    return std::to_string(value);
}

// Gives the word for the kind column. Uint and Choice share "uint" and are told apart by the range
// column, while a nested row shows the name of its table, with "[]" for a list of them. Rows of
// kind Map and Maps must therefore have nested set.
std::string KindName(const Row& row) {
    switch (row.kind) {
        case Kind::Type:
            return "type";
        case Kind::Uint:
        case Kind::Choice:
            return "uint";
        case Kind::Bool:
            return "bool";
        case Kind::Text:
            return "text";
        case Kind::Reason:
            return "reason";
        case Kind::PlayerProps:
            return "props";
        case Kind::RoomProps:
            return "room-props";
        case Kind::Names:
            return "names";
        case Kind::Filters:
            return "filters";
        case Kind::Content:
            return "content";
        case Kind::Map:
            return std::string(row.nested->name);
        case Kind::Maps:
            return std::string(row.nested->name) + "[]";
    }
    // The switch has no default, so that compilers can warn about a Kind without a case; this line
    // only satisfies the return type.
    return "?";
}

std::string RangeOf(const Row& row) {
    switch (row.kind) {
        case Kind::Type:
        case Kind::Bool:
        case Kind::Map:
            return "";
        case Kind::Choice:
            // Choices are listed one by one, as in "1|3", because a minimum and maximum would hide
            // the gaps between them.
            return fmt::format("{}", fmt::join(row.choices, "|"));
        default:
            return Number(row.min) + ".." + Number(row.max);
    }
}

// One line per row, as the comment table writes it: the message's type, name and direction on its first
// row, then key (with "?" when it may be absent), kind and range.
std::vector<std::string> Rendered(const TableInfo& t) {
    std::vector<std::string> lines;
    for (size_t i = 0; i < t.rows.size(); ++i) {
        const Row& row = t.rows[i];
        // The parts add up to 3 + 1 + 14 + 1 + 3 = 22 characters, the width that later rows pad
        // with blanks so their keys line up under the first. A negative type marks a table that is
        // not a message of its own and is shown as "-".
        std::string head = i > 0
                               ? ""
                               : fmt::format("{:>3} {:<14} {:<3}", t.type < 0 ? "-" : std::to_string(t.type),
                                             t.name, t.direction.empty() ? "-" : t.direction);
        lines.push_back(fmt::format("{:<22}  {:<12}{:<12}{}", head, row.key + (row.optional ? "?" : ""),
                                    KindName(row), RangeOf(row)));
    }
    return lines;
}

// The order is part of the check, since the header's rows are compared by position: client
// messages, server messages, then the two nested tables.
std::vector<const TableInfo*> AllTables() {
    auto all = table::InfosOf<ClientMessage>();
    auto server = table::InfosOf<ServerMessage>();
    all.insert(all.end(), server.begin(), server.end());
    all.push_back(&table::Info<Lobby>());
    all.push_back(&table::Info<PlayerInfo>());
    return all;
}

// Splitting on whitespace lets the comparison ignore column widths, so realigning the header's
// table does not fail the test.
std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string word; in >> word;) {
        words.push_back(word);
    }
    return words;
}

// The rows of the comment table: the lines after the line of dashes, up to the first empty comment line.
std::vector<std::string> HeaderTable() {
    // If the file cannot be opened the loop does not run and the result is empty, which then
    // differs from the expected rows.
    std::ifstream header(PROTOCOL_HEADER);
    std::vector<std::string> lines;
    bool inTable = false;
    for (std::string line; std::getline(header, line);) {
        if (!inTable) {
            // The line of dashes only switches reading on and is not itself returned.
            inTable = line.starts_with("//  --- ");
        } else if (line == "//") {
            break;
        } else {
            // Drops the two slashes. The table has to be closed by a bare "//" line: substr throws
            // on a line shorter than two characters, such as a blank one.
            lines.push_back(line.substr(2));
        }
    }
    return lines;
}

// Renders the tables and requires the header's comment to hold the same rows in the same order.
TEST(ProtocolTableTest, HeaderCommentTableIsTheTables) {
    std::vector<std::string> expected;
    for (const auto* t : AllTables()) {
        auto lines = Rendered(*t);
        expected.insert(expected.end(), lines.begin(), lines.end());
    }
    auto actual = HeaderTable();
    // The sizes are compared first, so the loop can index both lists safely; it stops at the first
    // row that differs.
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i) {
        same = Words(actual[i]) == Words(expected[i]);
    }
    // On failure the whole expected table is printed with its "//" prefixes, ready to be copied
    // into the header.
    EXPECT_TRUE(same) << "Protocol.h's table differs from ProtocolTable.h; the tables read:\n//"
                      << fmt::format("{}", fmt::join(expected, "\n//"));
}

// --- Boundary cases -------------------------------------------------------------------------------------

// A valid value of a row's kind holding `count` entries (or bytes, or the value itself for numbers).
json ValueOf(const Row& row, uint64_t count);

// Builds a valid message with each field present, optional ones included, at its minimum. ValueOf
// calls back here for nested tables, which is why it is declared ahead; the recursion ends because
// a table's nesting does.
json MapOf(const TableInfo& t) {
    json map = json::object();
    for (const auto& row : t.rows) {
        map[row.key] = row.kind == Kind::Type ? json(t.type) : ValueOf(row, row.min);
    }
    return map;
}

json ValueOf(const Row& row, uint64_t count) {
    json value = json::array();
    switch (row.kind) {
        // MapOf fills in the type itself before it would get here, so this value is not used in a
        // message.
        case Kind::Type:
            return nullptr;
        case Kind::Uint:
            return count;
        case Kind::Choice:
            // The count is ignored, as a choice's minimum says nothing about how many there are;
            // the first listed choice is valid by definition.
            return row.choices.front();
        case Kind::Bool:
            return true;
        case Kind::Text:
        case Kind::Reason:
            return std::string(count, 'a');
        case Kind::PlayerProps:
        case Kind::RoomProps:
            value = json::object();
            for (uint64_t i = 0; i < count; ++i) {
                // The names p0, p1 and so on are distinct, so the map really has `count` entries,
                // and small integers are valid for both kinds of properties.
                value["p" + std::to_string(i)] = i;
            }
            return value;
        case Kind::Names:
            for (uint64_t i = 0; i < count; ++i) {
                // Distinct names again: a repeated one is refused, which would spoil a case meant
                // to test only the length.
                value.push_back("p" + std::to_string(i));
            }
            return value;
        case Kind::Filters:
        case Kind::Content:
            for (uint64_t i = 0; i < count; ++i) {
                // Nil is a valid element of both kinds, an unset filter in one and an empty item
                // in the other, so only the number of elements is on trial.
                value.push_back(nullptr);
            }
            return value;
        case Kind::Map:
            return MapOf(*row.nested);
        case Kind::Maps:
            for (uint64_t i = 0; i < count; ++i) {
                value.push_back(MapOf(*row.nested));
            }
            return value;
    }
    return nullptr;
}

// What a row's value may be that its kind is not, and a value inside a collection of the wrong kind.
json WrongKind(Kind kind) {
    // Picks near misses where there are any: the text "1" must not be read as a number, nor the
    // number 1 as a bool. The containers are swapped while empty, so that no element can be the
    // cause of the refusal.
    switch (kind) {
        case Kind::Uint:
        case Kind::Choice:
        case Kind::Type:
            return "1";
        case Kind::Bool:
            return 1;
        case Kind::Text:
        case Kind::Reason:
            return 1;
        case Kind::Map:
        case Kind::PlayerProps:
        case Kind::RoomProps:
            return json::array();
        default:
            return json::object();
    }
}

// Here the container is right and one element is not. The descriptions are more than labels:
// AddRow compares two of them to choose the expected error, so rewording "an empty name" or "a
// property text over the cap" changes what is expected.
std::vector<std::pair<std::string, json>> WrongElements(const Row& row) {
    switch (row.kind) {
        case Kind::PlayerProps:
            // Player properties are 32-bit integers only, and 2^31 is one more than INT32_MAX.
            return {{"a text property", {{"a", "x"}}}, {"a 2^31 property", {{"a", 1LL << 31}}}};
        case Kind::RoomProps:
            // Room properties also take text, so a bool stands in for the wrong type here; -2^31 -
            // 1 is one below INT32_MIN.
            return {{"a bool property", {{"a", true}}},
                    {"a property below -2^31", {{"a", -(1LL << 31) - 1}}},
                    {"a property text over the cap", {{"a", std::string(MAX_PROPERTY_TEXT_BYTES + 1, 'x')}}}};
        case Kind::Names:
            return {{"a number name", json::array({1})},
                    {"a repeated name", json::array({"C0", "C0"})},
                    {"an empty name", json::array({""})}};
        case Kind::Filters:
            return {{"a number filter", json::array({1})}};
        case Kind::Content:
            return {{"a map item", json::array({json::object()})},
                    {"an array item", json::array({json::array({1})})}};
        case Kind::Maps:
            return {{"a number element", json::array({1})}};
        default:
            return {};
    }
}

// MessagePack of a json value with the key at the end of `path` written twice: nlohmann's maps cannot
// hold a repeated key, so the bytes are written here.
void Write(net::Bytes& out, const json& value, std::span<const std::string> path) {
    if (value.is_array() && !path.empty()) {                       // the path goes on in the first element
        out.push_back(static_cast<uint8_t>(0x90 | value.size()));  // the paths lead into short arrays only
        for (size_t i = 0; i < value.size(); ++i) {
            // Only the first element inherits the path, so the repeated key appears in one element
            // and the rest stay well formed.
            Write(out, value[i], i == 0 ? path : std::span<const std::string>{});
        }
        return;
    }
    if (!value.is_object()) {
        json::to_msgpack(value, out);
        return;
    }
    // True only in the map that holds the last key of the path, and only if the key is there;
    // higher maps merely pass the path down.
    bool repeatHere = path.size() == 1 && value.contains(path[0]);
    // The header must count the extra copy: a map of three keys with one repeated announces four
    // entries.
    size_t size = value.size() + (repeatHere ? 1 : 0);
    if (size < 16) {
        out.push_back(static_cast<uint8_t>(0x80 | size));
    } else {
        // From 16 entries on the count moves into two bytes after 0xde. The high one is fixed at
        // 0, which covers maps of up to 255 entries.
        out.insert(out.end(), {0xde, 0, static_cast<uint8_t>(size)});
    }
    for (const auto& entry : value.items()) {
        // A key off the path gets an empty path for its value, so a key of the same name elsewhere
        // in the message is not doubled.
        bool inPath = !path.empty() && path[0] == entry.key();
        for (int copy = 0; copy < (repeatHere && inPath ? 2 : 1); ++copy) {
            json::to_msgpack(json(entry.key()), out);
            Write(out, entry.value(), inPath ? path.subspan(1) : std::span<const std::string>{});
        }
    }
}

struct Case {
    std::string name;
    net::Bytes bytes;
    std::optional<ErrorCode> refusal;  // none: accepted
};

// Builds the cases of every row of a table whose map sits at `path` inside `base`.
class CaseMaker {
  public:
    CaseMaker(std::string message, json base, size_t maxBytes)
        : message_(std::move(message)), base_(std::move(base)), maxBytes_(maxBytes) {}

    // Each row extends its own copy of the path, so sibling rows do not see each other's keys.
    // AddRow calls back here for nested maps.
    void AddTable(const TableInfo& t, std::vector<std::string> path) {
        for (const auto& row : t.rows) {
            auto at = path;
            at.push_back(row.key);
            AddRow(row, at);
        }
    }

    std::vector<Case> cases;

  private:
    void Add(const std::vector<std::string>& path, const std::string& what, std::optional<json> value,
             std::optional<ErrorCode> refusal, bool repeat = false) {
        // Each case changes one field in a fresh copy of the base, so a refusal can be put down to
        // that field alone.
        json message = base_;
        json* slot = &message;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            slot = slot->is_array() ? &(*slot)[0] : &(*slot)[path[i]];
        }
        // When the last step led to a list, the field belongs to the list's first element, so that
        // element must exist in the base.
        if (slot->is_array()) {
            slot = &(*slot)[0];
        }
        // No value means the key is removed. For a repeated key the message is left as it is, and
        // Write doubles the key while encoding.
        if (!value) {
            slot->erase(path.back());
        } else if (!repeat) {
            (*slot)[path.back()] = *value;
        }
        net::Bytes bytes;
        Write(bytes, message, repeat ? std::span<const std::string>(path) : std::span<const std::string>{});
        // Length outranks the field's own verdict: a case over the limit must be refused as
        // TooLarge even if its value would be accepted or fail for another reason.
        if (bytes.size() > maxBytes_) {
            refusal = ErrorCode::TooLarge;
        }
        cases.push_back(
            {fmt::format("{}.{}: {}", message_, fmt::join(path, "."), what), std::move(bytes), refusal});
    }

    void AddRow(const Row& row, const std::vector<std::string>& path) {
        // Without a readable type the message cannot be told apart from others, which counts as
        // Malformed; faults in other fields are InvalidField.
        const ErrorCode typeFault = row.kind == Kind::Type ? ErrorCode::Malformed : ErrorCode::InvalidField;
        Add(path, "missing", std::nullopt, row.optional ? std::nullopt : std::optional(typeFault));
        // The json() is not written; it only keeps Add from taking the field as missing. A
        // repeated type is expected to give InvalidField as well, not Malformed.
        Add(path, "repeated", json(), ErrorCode::InvalidField, true);
        Add(path, "the wrong kind", WrongKind(row.kind), typeFault);
        // The type's value selects which message is decoded, so it has no range to probe within
        // one table.
        if (row.kind == Kind::Type) {
            return;
        }
        const bool isText = row.kind == Kind::Text || row.kind == Kind::Reason;
        const ErrorCode rangeFault = isText ? ErrorCode::InvalidText : ErrorCode::InvalidField;
        auto probe = [&](const testing_support::Probe& p, std::string_view limit) {
            if (p.value < 0 && row.kind != Kind::Uint) {
                return;  // no collection or text is shorter than empty
            }
            // A negative number has to go in as signed json: through ValueOf's unsigned count, -1
            // would turn into 2^64 - 1 and test the other end.
            json value = row.kind == Kind::Uint && p.value < 0 ? json(p.value) : ValueOf(row, p.value);
            Add(path, p.Name(limit), value, p.allowed ? std::nullopt : std::optional(rangeFault));
        };
        switch (row.kind) {
            case Kind::Bool:
                // The base already holds true, so only false is left to try.
                Add(path, "false", false, std::nullopt);
                break;
            case Kind::Choice:
                for (uint64_t v = row.min - 1; v <= row.max + 1; ++v) {
                    // The list decides, not the range: a number between two choices that is not
                    // itself listed must be refused.
                    bool allowed = std::find(row.choices.begin(), row.choices.end(), v) != row.choices.end();
                    Add(path, fmt::format("value {}", v), v,
                        allowed ? std::nullopt : std::optional(rangeFault));
                }
                break;
            case Kind::Map:
                AddTable(*row.nested, path);
                break;
            default:
                // The bounds are cast to a signed type so that one below a minimum of 0 is -1
                // instead of wrapping around.
                for (const auto& p : AroundMin(static_cast<int64_t>(row.min))) {
                    probe(p, "the minimum");
                }
                for (const auto& p : AroundMax(static_cast<int64_t>(row.max))) {
                    probe(p, "the maximum");
                }
                break;
        }
        if (isText && row.max > 0) {
            // The byte 0xff cannot occur in UTF-8. The json library does not check texts when
            // writing MessagePack, so it reaches the decoder unchanged.
            Add(path, "not UTF-8", "\xff", ErrorCode::InvalidText);
        }
        if (row.kind == Kind::Content) {
            // An engaged optional holding null: the key is sent with nil, unlike the std::nullopt
            // of the "missing" case.
            Add(path, "nil", nullptr, std::nullopt);
        }
        if (row.kind == Kind::Maps) {
            // The base list has only its minimum length and may be empty, so the element's fields
            // need a base with one element in it. A second maker holds that base, and its cases
            // are appended to this one's.
            json one = ValueOf(row, 1);
            Add(path, "one element", one, std::nullopt);
            // The element's own fields, inside a one-element array.
            CaseMaker inner(message_, WithValue(path, one), maxBytes_);
            inner.AddTable(*row.nested, path);
            cases.insert(cases.end(), inner.cases.begin(), inner.cases.end());
        }
        for (const auto& [what, value] : WrongElements(row)) {
            // The two exceptions are faults of a text's length, which are reported as InvalidText;
            // the rest are faults of kind, range or repetition.
            ErrorCode code = (row.kind == Kind::Names && what == "an empty name") ||
                                     (row.kind == Kind::RoomProps && what == "a property text over the cap")
                                 ? ErrorCode::InvalidText
                                 : ErrorCode::InvalidField;
            Add(path, what, value, code);
        }
        if (row.kind == Kind::PlayerProps || row.kind == Kind::RoomProps) {
            for (const auto& p : AroundMax(static_cast<int64_t>(MAX_PROPERTY_NAME_BYTES))) {
                Add(path, p.Name("the name's maximum"), json{{std::string(p.value, 'n'), 1}},
                    p.allowed ? std::nullopt : std::optional(ErrorCode::InvalidText));
            }
            // The control characters end at 0x1f and come back at 0x7f.
            for (const auto& [name, allowed] :
                 {std::pair{"\x1f", false}, {" ", true}, {"~", true}, {"\x7f", false}}) {
                // The byte is printed in hex because a control character would be unreadable in
                // the test's output.
                Add(path, fmt::format("the name 0x{:02x}", static_cast<unsigned char>(name[0])),
                    json{{name, 1}}, allowed ? std::nullopt : std::optional(ErrorCode::InvalidText));
            }
            // Both ends of the range must pass, which together with the refusals in WrongElements
            // fixes it from the inside and the outside.
            Add(path, "the 32-bit extremes", json{{"a", INT32_MIN}, {"b", INT32_MAX}}, std::nullopt);
        }
    }

    // Returns a changed copy and leaves base_ alone, since the outer maker goes on to build more
    // cases from it.
    json WithValue(const std::vector<std::string>& path, const json& value) const {
        json message = base_;
        json* slot = &message;
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            slot = slot->is_array() ? &(*slot)[0] : &(*slot)[path[i]];
        }
        (*slot)[path.back()] = value;
        return message;
    }

    std::string message_;
    json base_;
    size_t maxBytes_;
};

// Generates the cases of each message in the variant and runs them through the decoder. An
// accepted message is encoded again and compared as a json map, not byte by byte, because Write
// puts the keys in alphabetical order and an encoder may use another.
template <typename Variant, typename Decode>
void CheckEveryFieldAtItsEdges(Decode decode, size_t maxBytes) {
    for (const auto* t : table::InfosOf<Variant>()) {
        CaseMaker maker(std::string(t->name), MapOf(*t), maxBytes);
        maker.AddTable(*t, {});
        for (const auto& k : maker.cases) {
            auto decoded = decode(k.bytes);
            if (k.refusal) {
                // The decoder's result holds a message at index 0 and an error at index 1. This
                // must be an ASSERT, as std::get on the wrong alternative throws; it also ends the
                // whole check at the first such case.
                ASSERT_EQ(decoded.index(), 1u) << k.name << " was accepted";
                EXPECT_EQ(std::get<1>(decoded).code, *k.refusal)
                    << k.name << ": " << std::get<1>(decoded).message;
                continue;
            }
            // The streamed text is evaluated only on failure, when the result does hold an error,
            // so reading alternative 1 here does not throw for a message.
            ASSERT_EQ(decoded.index(), 0u) << k.name << ": " << std::get<1>(decoded).message;
            // Whatever is accepted is kept whole: encoded again, it is the same map.
            EXPECT_EQ(json::from_msgpack(Encode(std::get<0>(decoded))), json::from_msgpack(k.bytes))
                << k.name;
        }
    }
}

// Each direction is checked with its own decoder and size limit, since the limit decides which
// cases are expected to be TooLarge.
TEST(ProtocolTableTest, EveryClientFieldAtItsEdges) {
    CheckEveryFieldAtItsEdges<ClientMessage>(DecodeClientMessage, MAX_MESSAGE_BYTES);
}

TEST(ProtocolTableTest, EveryServerFieldAtItsEdges) {
    CheckEveryFieldAtItsEdges<ServerMessage>(DecodeServerMessage, MAX_SERVER_MESSAGE_BYTES);
}

}  // namespace
}  // namespace net
