// The relay protocol's codec: one decoder and one encoder that walk the message tables of
// ProtocolTable.h, so every field's key, kind and range is written once.
#include "net/Protocol.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <set>
#include <utility>

#include "net/ProtocolTable.h"

namespace net {
namespace {

using nlohmann::json;
using table::Field;
using table::Kind;
using table::Table;

// Thrown inside the decoder only; Decode turns it into a DecodeError.
struct Fault {
    ErrorCode code;
    std::string message;
};

// Because it does not return, a check can end in Fail without a made-up return value. Everything
// up to Decode is unwound by the throw.
[[noreturn]] void Fail(ErrorCode code, std::string message) {
    throw Fault{code, std::move(message)};
}

// Names the field a fault is about ("Hello.nick"), formatted only when there is a fault.
struct Where {
    // Both are views, so a Where must not outlive the table name and key it points to.
    std::string_view map;
    std::string_view key;
};

}  // namespace
}  // namespace net

// The specialisation has to stand outside net and before the first format call that uses a Where.
// Its base supplies the parsing of the format specification.
template <>
struct fmt::formatter<net::Where> : formatter<std::string_view> {
    auto format(const net::Where& where, format_context& context) const {
        return fmt::format_to(context.out(), "{}.{}", where.map, where.key);
    }
};

namespace net {
namespace {

// MessagePack writers may store a small non-negative number in a signed format; both are accepted.
std::optional<uint64_t> AsUnsigned(const json& value) {
    // Tested first because the library counts unsigned numbers as integers too, and one above
    // 2^63-1 read as int64_t would turn negative.
    if (value.is_number_unsigned()) {
        return value.get<uint64_t>();
    }
    if (value.is_number_integer() && value.get<int64_t>() >= 0) {
        return static_cast<uint64_t>(value.get<int64_t>());
    }
    return std::nullopt;
}

// Both stored forms are checked against the int32 range before the cast: 2147483648 gives nothing,
// -2147483648 is accepted. A float gives nothing, even when its value is whole.
std::optional<int32_t> AsInt32(const json& value) {
    if (value.is_number_unsigned()) {
        auto v = value.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
            return static_cast<int32_t>(v);
        }
    } else if (value.is_number_integer()) {
        auto v = value.get<int64_t>();
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
            return static_cast<int32_t>(v);
        }
    }
    return std::nullopt;
}

bool IsValidName(std::string_view name) {
    if (name.empty() || name.size() > MAX_PROPERTY_NAME_BYTES || !IsValidUtf8(name)) {
        return false;
    }
    // The loop variable is unsigned so that the bytes of multi-byte characters, 0x80 and up, do
    // not compare as negative numbers below 0x20.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

void CheckName(const std::string& name, const Where& where) {
    if (!IsValidName(name)) {
        Fail(ErrorCode::InvalidText,
             fmt::format("{}: a property name must be 1 to {} bytes of UTF-8 without control characters",
                         where, MAX_PROPERTY_NAME_BYTES));
    }
}

// The result refers to the string inside value, so it is valid only as long as that json is
// neither changed nor destroyed. The limits count bytes, not characters.
const std::string& CheckText(const json& value, const Where& where, uint64_t minBytes, uint64_t maxBytes) {
    if (!value.is_string()) {
        Fail(ErrorCode::InvalidField, fmt::format("{} must be a text", where));
    }
    const auto& text = value.get_ref<const std::string&>();
    if (!IsValidUtf8(text)) {
        Fail(ErrorCode::InvalidText, fmt::format("{} is not valid UTF-8", where));
    }
    if (text.size() < minBytes || text.size() > maxBytes) {
        Fail(ErrorCode::InvalidText, fmt::format("{} must have {} to {} bytes", where, minBytes, maxBytes));
    }
    return text;
}

// The kind is tested before the size, since the library also gives scalars a size. The same json
// is handed back so that callers can loop over the result directly.
json& CheckCount(json& value, bool wantMap, const Where& where, uint64_t min, uint64_t max) {
    if ((wantMap ? !value.is_object() : !value.is_array()) || value.size() < min || value.size() > max) {
        Fail(ErrorCode::InvalidField, fmt::format("{} must be {} of {} to {} entries", where,
                                                  wantMap ? "a map" : "an array", min, max));
    }
    return value;
}

// The array must be flat: an array, map or binary value inside it is refused. With a limit of 16,
// a 17th item refuses the whole content.
bool IsContent(const json& content, size_t maxItems) {
    if (content.is_null()) {
        return true;
    }
    if (!content.is_array() || content.size() > maxItems) {
        return false;
    }
    for (const auto& item : content) {
        if (item.is_string()) {
            if (!IsValidUtf8(item.get_ref<const std::string&>())) {
                return false;
            }
        } else if (!item.is_null() && !item.is_boolean() && !item.is_number()) {
            return false;
        }
    }
    return true;
}

// Reads the fields of one map and refuses the map if any field is left unread.
class Fields {
  public:
    Fields(json& map, std::string_view what) : map_(map), what_(what) {
        if (!map.is_object()) {
            Fail(ErrorCode::InvalidField, fmt::format("{} is not a map", what));
        }
    }

    json* Find(const char* key) {
        auto it = map_.find(key);
        if (it == map_.end()) {
            return nullptr;
        }
        // CheckAllRead compares this count with the map's size, so a key must be looked up only
        // once. A map of four keys of which the table knows three ends at 3 against 4 and is
        // refused.
        ++used_;
        return &*it;
    }

    void CheckAllRead() const {
        if (used_ != map_.size()) {
            Fail(ErrorCode::InvalidField, fmt::format("{} has unknown fields", what_));
        }
    }

    std::string_view What() const { return what_; }

  private:
    json& map_;
    std::string_view what_;
    size_t used_ = 0;
};

// Declared ahead because ReadValue and ReadMap call each other for maps nested in a message, such
// as a Lobby.
template <typename M>
M ReadMap(json& value, std::string_view what);

// Strips the optional from a member's type, so ReadValue deals with the plain value and
// ReadField's assignment fills the optional.
template <typename T>
struct Unwrapped {
    using type = T;
};
template <typename T>
struct Unwrapped<std::optional<T>> {
    using type = T;
};

// Reads one value of a row's kind; the row's member type says what it becomes.
template <Kind K, typename T, auto... Member>
T ReadValue(const Field<K, Member...>& field, json& value, const Where& where) {
    if constexpr (K == Kind::Uint || K == Kind::Choice) {
        auto number = AsUnsigned(value);
        bool fits = number && *number >= field.min && *number <= field.max;
        // The range alone would let gaps through: the op of Failed may be 2, 3, 7, 8, 12 or 13, so
        // a 9 lies between them and is still refused.
        if (fits && K == Kind::Choice) {
            fits = std::find(field.choices.begin(), field.choices.end(), *number) != field.choices.end();
        }
        if (!fits) {
            Fail(ErrorCode::InvalidField,
                 fmt::format("{} must be an integer from {} to {}{}", where, field.min, field.max,
                             K == Kind::Choice ? fmt::format(" (one of {})", fmt::join(field.choices, ", "))
                                               : std::string()));
        }
        // The cast loses nothing as long as the row's max fits the member's type, so a row's range
        // must not be widened beyond it.
        return static_cast<T>(*number);
    } else if constexpr (K == Kind::Bool) {
        if (!value.is_boolean()) {
            Fail(ErrorCode::InvalidField, fmt::format("{} must be a boolean", where));
        }
        return value.get<bool>();
    } else if constexpr (K == Kind::Text || K == Kind::Reason) {
        return CheckText(value, where, field.min, field.max);
    } else if constexpr (K == Kind::PlayerProps || K == Kind::RoomProps) {
        T properties;
        for (const auto& [name, v] : CheckCount(value, true, where, field.min, field.max).items()) {
            CheckName(name, where);
            // Integers are tried first for both kinds. A text is then accepted for room properties
            // alone, and whatever is left, such as a float or nil, reaches the Fail below.
            if (auto number = AsInt32(v)) {
                properties.emplace(name, *number);
                continue;
            }
            if constexpr (K == Kind::RoomProps) {
                if (v.is_string()) {
                    properties.emplace(name, CheckText(v, where, 0, MAX_PROPERTY_TEXT_BYTES));
                    continue;
                }
            }
            Fail(ErrorCode::InvalidField, fmt::format("{}: property '{}' must be a 32-bit integer{}", where,
                                                      name, K == Kind::RoomProps ? " or a text" : ""));
        }
        return properties;
    } else if constexpr (K == Kind::Names) {
        T names;
        // Unlike the keys of a map, which the parser has already found distinct, the entries of an
        // array can repeat and have to be compared here.
        std::set<std::string, std::less<>> seen;
        for (const auto& name : CheckCount(value, false, where, field.min, field.max)) {
            const auto& text = CheckText(name, where, 1, MAX_PROPERTY_NAME_BYTES);
            CheckName(text, where);
            if (!seen.insert(text).second) {
                Fail(ErrorCode::InvalidField, fmt::format("{} repeats a name", where));
            }
            names.push_back(text);
        }
        return names;
    } else if constexpr (K == Kind::Filters) {
        T filters;
        for (const auto& filter : CheckCount(value, false, where, field.min, field.max)) {
            if (filter.is_null()) {
                // Adds an empty optional, which keeps nil apart from a filter whose text is empty.
                filters.emplace_back();
            } else {
                // As for JoinRandom, the length is the join's to refuse.
                filters.emplace_back(CheckText(filter, where, 0, MAX_MESSAGE_BYTES));
            }
        }
        return filters;
    } else if constexpr (K == Kind::Content) {
        if (!IsContent(value, field.max)) {
            Fail(ErrorCode::InvalidField,
                 fmt::format("{} must be nil or an array of at most {} scalars with UTF-8 texts", where,
                             field.max));
        }
        // Moved, not copied: events are the frequent message, and a copy of the array costs as much as
        // the rest of the decoding.
        return std::move(value);
    } else if constexpr (K == Kind::Map) {
        // Faults inside are reported under the nested table's own name, not under the field that
        // holds the map.
        return ReadMap<T>(value, Table<T>::name);
    } else {
        static_assert(K == Kind::Maps);
        T maps;
        for (auto& map : CheckCount(value, false, where, field.min, field.max)) {
            maps.push_back(ReadMap<typename T::value_type>(map, Table<typename T::value_type>::name));
        }
        return maps;
    }
}

template <Kind K, auto... Member, typename M>
void ReadField(Fields& fields, const Field<K, Member...>& field, M& message) {
    // Looked up even for the type row, so that "t" is counted as read; without that, CheckAllRead
    // would refuse every message.
    json* value = fields.Find(field.key);
    if constexpr (K == Kind::Type) {
        return;  // read and checked before the message's table was chosen
    } else {
        // The fold applies the row's member pointers one after another, so a row with two of them
        // reaches a field inside a nested struct.
        auto& member = (message.*....*Member);
        // An absent optional field leaves the member as M's initialiser made it. A field present
        // with nil is not absent: it goes to ReadValue, which refuses nil for a text.
        if (value == nullptr) {
            if (!field.optional) {
                Fail(ErrorCode::InvalidField, fmt::format("{} lacks field '{}'", fields.What(), field.key));
            }
            return;
        }
        using T = typename Unwrapped<std::remove_reference_t<decltype(member)>>::type;
        member = ReadValue<K, T>(field, *value, Where{fields.What(), field.key});
    }
}

// Fields are read in the order of the table, so with several faults the first in that order is
// reported. Unknown keys are found last, once every row has had its lookup.
template <typename M>
M ReadMap(json& value, std::string_view what) {
    Fields fields(value, what);
    M message{};
    std::apply([&](const auto&... field) { (ReadField(fields, field, message), ...); }, Table<M>::fields);
    fields.CheckAllRead();
    // Runs for tables that define Decoded, and only after all the fields have been read and
    // checked.
    if constexpr (requires { Table<M>::Decoded(message); }) {
        Table<M>::Decoded(message);
    }
    return message;
}

// The message of the variant whose table has this type.
template <typename Variant>
Variant ReadMessage(json& message, uint64_t type, std::string_view side) {
    std::optional<Variant> result;
    auto tryOne = [&]<typename M>(std::type_identity<M>) {
        // Compared as 64-bit numbers: narrowed to the enum's 8 bits, a type of 257 would pass for
        // 1, a Hello.
        if (!result && static_cast<uint64_t>(Table<M>::type) == type) {
            result = ReadMap<M>(message, Table<M>::name);
        }
    };
    [&]<size_t... I>(std::index_sequence<I...>) {
        (tryOne(std::type_identity<std::variant_alternative_t<I, Variant>>{}), ...);
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
    // A type that belongs to the other side ends here too: Welcome, 32, is unknown to the decoder
    // of client messages.
    if (!result) {
        Fail(ErrorCode::UnknownMessage, fmt::format("unknown {} message type {}", side, type));
    }
    return std::move(*result);
}

// Builds the parsed message as nlohmann's own reader does, and stops at a map that repeats a key: that
// reader would keep the last of the values, another might keep the first, so the message is refused.
class UniqueKeysReader : public nlohmann::detail::json_sax_dom_parser<json> {
  public:
    // The false turns the base's exceptions off, so bad input shows as a failed parse and
    // is_errored instead of a throw that Decode does not catch.
    explicit UniqueKeysReader(json& root) : json_sax_dom_parser(root, false) { keys_.reserve(16); }

    // Hides the base's function instead of overriding it. This works because sax_parse is a
    // template on the reader's type and calls the members of that type.
    bool start_object(std::size_t length) {
        starts_.push_back(keys_.size());
        return json_sax_dom_parser::start_object(length);
    }
    bool key(std::string& key) {
        // Only the innermost open map is searched. After the outer keys "t" and "lobby" a nested
        // map starts at index 2, so it may have a "t" of its own, but not two.
        if (std::find(keys_.begin() + static_cast<std::ptrdiff_t>(starts_.back()), keys_.end(), key) !=
            keys_.end()) {
            repeated_ = key;
            // Returning false makes the parser stop at once.
            return false;
        }
        keys_.push_back(key);
        return json_sax_dom_parser::key(key);
    }
    bool end_object() {
        // Forgets the closed map's keys, so the enclosing map goes on with its own at the end of
        // the list.
        keys_.resize(starts_.back());
        starts_.pop_back();
        return json_sax_dom_parser::end_object();
    }

    const std::optional<std::string>& Repeated() const { return repeated_; }

  private:
    std::vector<std::string> keys_;  // of the maps open at this point, outermost first
    std::vector<size_t> starts_;     // where each open map's keys begin
    std::optional<std::string> repeated_;
};

json ParseMap(std::span<const uint8_t> bytes, size_t maxBytes, uint64_t& type) {
    // Checked before parsing, so an oversized message costs no parsing work.
    if (bytes.size() > maxBytes) {
        Fail(ErrorCode::TooLarge, fmt::format("message of {} bytes exceeds {}", bytes.size(), maxBytes));
    }
    json message;
    UniqueKeysReader reader(message);
    // The last argument makes the parse strict: bytes left over after the map make it fail.
    bool parsed = json::sax_parse(bytes.begin(), bytes.end(), &reader, json::input_format_t::msgpack, true);
    // Must come before the test of parsed, which is false as well after a repeated key and would
    // report Malformed in place of InvalidField.
    if (reader.Repeated()) {
        Fail(ErrorCode::InvalidField, fmt::format("a map repeats the key '{}'", *reader.Repeated()));
    }
    if (!parsed || reader.is_errored() || !message.is_object()) {
        Fail(ErrorCode::Malformed, "not a MessagePack map");
    }
    // The type is read but left in the map, where ReadField later counts it among the known
    // fields.
    auto it = message.find("t");
    auto value = it == message.end() ? std::nullopt : AsUnsigned(*it);
    if (!value) {
        Fail(ErrorCode::Malformed, "message has no type");
    }
    type = *value;
    return message;
}

// The encoder writes MessagePack directly, in the forms nlohmann's writer picks (the smallest that holds
// the value), so the bytes are what a json map of the same entries would give.
void PutHeader(Bytes& out, size_t size, uint8_t fixed, size_t fixedLimit, uint8_t marker16) {
    // A small size shares one byte with the marker: a map of 3 entries gives 0x80 | 3 = 0x83. With
    // a limit of 16, a map of 16 becomes 0xde 0x00 0x10.
    if (size < fixedLimit) {
        out.push_back(static_cast<uint8_t>(fixed | size));
        return;
    }
    int bytes = size <= 0xffff ? 2 : 4;
    // In MessagePack the 32-bit form's marker directly follows the 16-bit one for maps, arrays and
    // texts, hence the + 1.
    out.push_back(static_cast<uint8_t>(bytes == 2 ? marker16 : marker16 + 1));
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(size >> shift));
    }
}

void PutMapHeader(Bytes& out, size_t size) {
    PutHeader(out, size, 0x80, 16, 0xde);
}

void PutArrayHeader(Bytes& out, size_t size) {
    PutHeader(out, size, 0x90, 16, 0xdc);
}

// Lengths are in bytes: 31 still fits the one-byte header, as 0xbf, while 32 takes two, 0xd9 0x20.
void PutText(Bytes& out, std::string_view text) {
    if (text.size() < 32) {
        out.push_back(static_cast<uint8_t>(0xa0 | text.size()));
    } else if (text.size() <= 0xff) {
        out.push_back(0xd9);
        out.push_back(static_cast<uint8_t>(text.size()));
    } else {
        // A fixedLimit of 0 rules out the one-byte form, so 300 bytes start with 0xda 0x01 0x2c.
        PutHeader(out, text.size(), 0, 0, 0xda);
    }
    out.insert(out.end(), text.begin(), text.end());
}

void PutBigEndian(Bytes& out, uint8_t marker, uint64_t value, int bytes) {
    out.push_back(marker);
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// Each branch takes the shortest form that holds the value: 127 is the single byte 0x7f, 200
// becomes 0xcc 0xc8 and 300 becomes 0xcd 0x01 0x2c.
void PutUnsigned(Bytes& out, uint64_t value) {
    if (value < 0x80) {
        out.push_back(static_cast<uint8_t>(value));  // positive fixint
    } else if (value <= 0xff) {
        PutBigEndian(out, 0xcc, value, 1);
    } else if (value <= 0xffff) {
        PutBigEndian(out, 0xcd, value, 2);
    } else if (value <= 0xffffffff) {
        PutBigEndian(out, 0xce, value, 4);
    } else {
        PutBigEndian(out, 0xcf, value, 8);
    }
}

// Non-negative values use the unsigned forms, which AsInt32 reads back. Negative ones are written
// in two's complement at the smallest width: -5 is 0xfb, -100 is 0xd0 0x9c and -300 is 0xd1 0xfe
// 0xd4.
void PutInteger(Bytes& out, int32_t value) {
    if (value >= 0) {
        PutUnsigned(out, static_cast<uint64_t>(value));
    } else if (value >= -32) {
        out.push_back(static_cast<uint8_t>(value));  // negative fixint
    } else if (value >= std::numeric_limits<int8_t>::min()) {
        PutBigEndian(out, 0xd0, static_cast<uint8_t>(value), 1);
    } else if (value >= std::numeric_limits<int16_t>::min()) {
        PutBigEndian(out, 0xd1, static_cast<uint16_t>(value), 2);
    } else {
        PutBigEndian(out, 0xd2, static_cast<uint32_t>(value), 4);
    }
}

// Keeps error texts within the decoder's bound even when they quote input.
std::string Clipped(std::string text, size_t maxBytes) {
    if (text.size() > maxBytes) {
        text.resize(maxBytes);
        // The cut may fall inside a character, so bytes are taken off until the rest is valid: a
        // two-byte character of which one byte remains loses that byte too.
        while (!text.empty() && !IsValidUtf8(text)) {
            text.pop_back();
        }
    }
    return text;
}

// Declared ahead because WriteValue and WriteMap call each other for nested maps.
template <typename M>
void WriteMap(Bytes& out, const M& message);

// Mirrors ReadValue kind by kind, so a change to one must be matched in the other. Ranges are not
// checked here; only a Reason is cut to its limit.
template <Kind K, typename T, auto... Member>
void WriteValue(Bytes& out, const Field<K, Member...>& field, const T& value) {
    if constexpr (K == Kind::Uint || K == Kind::Choice) {
        PutUnsigned(out, static_cast<uint64_t>(value));
    } else if constexpr (K == Kind::Bool) {
        out.push_back(value ? 0xc3 : 0xc2);
    } else if constexpr (K == Kind::Text) {
        PutText(out, value);
    } else if constexpr (K == Kind::Reason) {
        PutText(out, Clipped(value, field.max));
    } else if constexpr (K == Kind::PlayerProps || K == Kind::RoomProps) {
        PutMapHeader(out, value.size());
        // The properties are ordered maps, so equal sets give the same bytes whatever order they
        // were filled in.
        for (const auto& entry : value) {
            PutText(out, entry.first);
            if constexpr (K == Kind::PlayerProps) {
                PutInteger(out, entry.second);
            } else if (const auto* number = std::get_if<int32_t>(&entry.second)) {
                PutInteger(out, *number);
            } else {
                PutText(out, std::get<std::string>(entry.second));
            }
        }
    } else if constexpr (K == Kind::Names || K == Kind::Filters) {
        PutArrayHeader(out, value.size());
        for (const auto& text : value) {
            if constexpr (K == Kind::Names) {
                PutText(out, text);
            } else if (text) {
                PutText(out, *text);
            } else {
                out.push_back(0xc0);  // nil
            }
        }
    } else if constexpr (K == Kind::Content) {
        // Appends to out, so what has been written before it stays in place.
        json::to_msgpack(value, out);
    } else if constexpr (K == Kind::Map) {
        WriteMap(out, value);
    } else {
        static_assert(K == Kind::Maps);
        PutArrayHeader(out, value.size());
        for (const auto& map : value) {
            WriteMap(out, map);
        }
    }
}

// Has to agree with WriteField on which fields are left out, because the map's header promises the
// number of entries before any is written.
template <Kind K, auto... Member, typename M>
bool IsPresent(const Field<K, Member...>& field, const M& message) {
    if constexpr (Field<K, Member...>::optional) {
        return (message.*....*Member).has_value();
    } else {
        static_cast<void>(field);
        return true;
    }
}

template <Kind K, auto... Member, typename M>
void WriteField(Bytes& out, const Field<K, Member...>& field, const M& message) {
    if constexpr (K == Kind::Type) {
        // The number comes from the table of M, as the message structs hold no type of their own.
        PutText(out, field.key);
        PutUnsigned(out, static_cast<uint64_t>(Table<M>::type));
    } else {
        const auto& member = (message.*....*Member);
        if constexpr (Field<K, Member...>::optional) {
            // An empty optional drops the key together with the value; a nil in its place would be
            // refused by the decoder.
            if (member) {
                PutText(out, field.key);
                WriteValue(out, field, *member);
            }
        } else {
            PutText(out, field.key);
            WriteValue(out, field, member);
        }
    }
}

template <typename M>
void WriteMap(Bytes& out, const M& message) {
    std::apply(
        [&](const auto&... field) {
            // The count must come first in MessagePack, so present fields are summed before
            // writing. CreateRoom has eight rows, so without its name the header is 0x80 | 7 =
            // 0x87.
            PutMapHeader(out, (size_t{0} + ... + size_t{IsPresent(field, message)}));
            (WriteField(out, field, message), ...);
        },
        Table<M>::fields);
}

template <typename Variant>
Bytes WriteMessage(const Variant& message) {
    Bytes out;
    // Spares the small messages repeated growing of the buffer; longer ones still grow it.
    out.reserve(64);
    std::visit([&out](const auto& m) { WriteMap(out, m); }, message);
    return out;
}

}  // namespace

Bytes Encode(const ClientMessage& message) {
    return WriteMessage(message);
}

Bytes Encode(const ServerMessage& message) {
    return WriteMessage(message);
}

std::variant<ClientMessage, DecodeError> DecodeClientMessage(std::span<const uint8_t> bytes) {
    try {
        uint64_t type = 0;
        // The json must outlive ReadMessage, which reads texts by reference from it and moves a
        // content out of it.
        json message = ParseMap(bytes, MAX_MESSAGE_BYTES, type);
        return ReadMessage<ClientMessage>(message, type, "client");
    } catch (const Fault& fault) {
        // Only a Fault becomes a DecodeError; other exceptions, such as running out of memory,
        // pass on to the caller.
        return DecodeError{fault.code, fault.message};
    }
}

std::variant<ServerMessage, DecodeError> DecodeServerMessage(std::span<const uint8_t> bytes) {
    try {
        uint64_t type = 0;
        // The server's limit is 4096 + 64 = 4160 bytes, so an event that was at the client's limit
        // still fits with its sender added.
        json message = ParseMap(bytes, MAX_SERVER_MESSAGE_BYTES, type);
        return ReadMessage<ServerMessage>(message, type, "server");
    } catch (const Fault& fault) {
        return DecodeError{fault.code, fault.message};
    }
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t length = 0;
        uint32_t codePoint = 0;
        // The lead byte's high bits give the length and its low bits start the code point. A stray
        // continuation byte, 0x80 to 0xbf, matches no case and is refused.
        if ((c & 0xe0) == 0xc0) {
            length = 2;
            codePoint = c & 0x1f;
        } else if ((c & 0xf0) == 0xe0) {
            length = 3;
            codePoint = c & 0x0f;
        } else if ((c & 0xf8) == 0xf0) {
            length = 4;
            codePoint = c & 0x07;
        } else {
            return false;
        }
        // A character cut off by the end of the text is refused here, before the loop below would
        // read past the end.
        if (i + length > text.size()) {
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) {
                return false;
            }
            // Each continuation byte adds six bits: 0xc3 0xa9 gives 0x03, then 0x03 << 6 | 0x29 =
            // 0xe9.
            codePoint = (codePoint << 6) | (next & 0x3f);
        }
        // Indexed by the length, the smallest code point that needs so many bytes. The pair 0xc0
        // 0x80 decodes to 0, below 0x80, and is refused as overlong.
        constexpr uint32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        if (codePoint < smallest[length] || codePoint > 0x10ffff ||
            (codePoint >= 0xd800 && codePoint <= 0xdfff)) {
            return false;
        }
        i += length;
    }
    return true;
}

// Lists the exceptions, so a new server message counts as numbered unless it is added here. Both
// ends must count alike, or the last of a Resume would name the wrong message.
bool IsNumbered(const ServerMessage& message) {
    return !std::holds_alternative<Welcome>(message) && !std::holds_alternative<Stats>(message) &&
           !std::holds_alternative<Resumed>(message) && !std::holds_alternative<Taken>(message);
}

// Applies the decoder's own test with the table's limit of 16 items, so content can be checked
// before it is sent.
bool IsValidContent(const nlohmann::json& content) {
    return IsContent(content, MAX_CONTENT_ITEMS);
}

}  // namespace net
