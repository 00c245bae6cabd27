// The message tables as plain rows, for tests that walk every field of every message.
#pragma once

#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "net/ProtocolTable.h"

namespace net::table {

struct TableInfo;

struct Row {
    std::string key;
    Kind kind;
    uint64_t min;
    uint64_t max;
    bool optional;
    std::vector<uint64_t> choices;
    const TableInfo* nested;  // the table of a Map row, or of a Maps row's elements
};

struct TableInfo {
    std::string_view name;
    std::string_view direction;  // empty for the maps nested in messages
    int type;                    // -1 for those
    std::vector<Row> rows;
};

template <typename M>
const TableInfo& Info();

template <typename T>
struct ElementOf {
    using type = T;
};
template <typename T>
struct ElementOf<std::vector<T>> {
    using type = T;
};

template <Kind K, auto... Member>
Row RowOf(const Field<K, Member...>& field) {
    Row row{field.key,
            K,
            field.min,
            field.max,
            Field<K, Member...>::optional,
            std::vector<uint64_t>(field.choices.begin(), field.choices.end()),
            nullptr};
    if constexpr (K == Kind::Map || K == Kind::Maps) {
        row.nested = &Info<typename ElementOf<typename Field<K, Member...>::Type>::type>();
    }
    return row;
}

template <typename M>
const TableInfo& Info() {
    static const TableInfo info = [] {
        TableInfo t{Table<M>::name, {}, -1, {}};
        if constexpr (requires { Table<M>::type; }) {
            t.direction = Table<M>::direction;
            t.type = static_cast<int>(Table<M>::type);
        }
        std::apply([&](const auto&... field) { (t.rows.push_back(RowOf(field)), ...); }, Table<M>::fields);
        return t;
    }();
    return info;
}

template <typename Variant>
std::vector<const TableInfo*> InfosOf() {
    return [&]<size_t... I>(std::index_sequence<I...>) {
        return std::vector<const TableInfo*>{&Info<std::variant_alternative_t<I, Variant>>()...};
    }
    (std::make_index_sequence<std::variant_size_v<Variant>>{});
}

}  // namespace net::table
