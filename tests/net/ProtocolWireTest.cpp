// The tables' encoder writes the bytes the hand-written encoders wrote, for messages of every kind with
// values at every width MessagePack distinguishes.
#include <gtest/gtest.h>

#include <random>

#include "LegacyEncoder.h"
#include "net/ProtocolTable.h"

namespace net {
namespace {

using nlohmann::json;
using table::Field;
using table::Kind;

class Filler {
  public:
    explicit Filler(uint32_t seed) : random_(seed) {}

    template <typename M>
    void Fill(M& message) {
        std::apply([&](const auto&... field) { (FillField(field, message), ...); }, table::Table<M>::fields);
    }

  private:
    template <typename T>
    const T& Pick(std::initializer_list<T> values) {
        return values.begin()[std::uniform_int_distribution<size_t>(0, values.size() - 1)(random_)];
    }

    uint64_t Upto(uint64_t low, uint64_t high) {
        uint64_t v = Pick<uint64_t>({0, 1, 31, 32, 127, 128, 255, 256, 65535, 65536, table::MAX_ACTOR,
                                     table::MAX_UINT32, low, high, low + 1, high - 1});
        return std::clamp(v, low, high);
    }

    std::string Text(uint64_t low, uint64_t high) {
        std::string text;
        auto size = Upto(low, std::min<uint64_t>(high, 300));
        while (text.size() < size) {
            text += Pick<std::string>({"a", "é", "ニ", "😀"});
        }
        while (text.size() > size) {
            text.pop_back();  // may cut a character: the encoder must write any bytes as they are
        }
        return text;
    }

    int32_t Integer() {
        return Pick<int32_t>({0, 1, -1, 127, 128, -32, -33, -128, -129, 255, 256, -32768, -32769, 65535,
                              65536, INT32_MIN, INT32_MAX});
    }

    template <Kind K, auto... Member, typename M>
    void FillField(const Field<K, Member...>& field, M& message) {
        if constexpr (K != Kind::Type) {
            auto& member = (message.*....*Member);
            if constexpr (Field<K, Member...>::optional) {
                if (Pick({false, true})) {
                    member.reset();
                    return;
                }
                member.emplace();
                FillValue(field, *member);
            } else {
                FillValue(field, member);
            }
        }
    }

    template <Kind K, auto... Member, typename T>
    void FillValue(const Field<K, Member...>& field, T& value) {
        if constexpr (K == Kind::Uint || K == Kind::Choice) {
            value = K == Kind::Choice ? static_cast<T>(Pick<uint64_t>({2, 3, 7, 8}))
                                      : static_cast<T>(Upto(field.min, field.max));
        } else if constexpr (K == Kind::Bool) {
            value = Pick({false, true});
        } else if constexpr (K == Kind::Text || K == Kind::Reason) {
            value = Text(field.min, K == Kind::Reason ? 400 : field.max);  // error texts are clipped
        } else if constexpr (K == Kind::PlayerProps || K == Kind::RoomProps) {
            auto count = Upto(0, 20);
            for (uint64_t i = 0; i < count; ++i) {
                auto name = Text(1, 16);
                if constexpr (K == Kind::RoomProps) {
                    value[name] = Pick({false, true}) ? RoomPropertyValue(Text(0, 64)) : Integer();
                } else {
                    value[name] = Integer();
                }
            }
        } else if constexpr (K == Kind::Names || K == Kind::Filters) {
            auto count = Upto(0, 20);
            for (uint64_t i = 0; i < count; ++i) {
                if constexpr (K == Kind::Filters) {
                    value.push_back(Pick({false, true}) ? std::nullopt : std::optional(Text(0, 300)));
                } else {
                    value.push_back(Text(0, 40));
                }
            }
        } else if constexpr (K == Kind::Content) {
            value = Pick({0, 1}) ? json() : json::array({Integer(), Text(0, 40), 0.5, true, nullptr});
        } else if constexpr (K == Kind::Map) {
            Fill(value);
        } else {
            auto count = Upto(0, 17);
            value.resize(count);
            for (auto& element : value) {
                Fill(element);
            }
        }
    }

    std::mt19937 random_;
};

template <typename Variant>
void CheckSameBytes(uint32_t rounds) {
    Filler filler(7);
    for (uint32_t round = 0; round < rounds; ++round) {
        [&]<size_t... I>(std::index_sequence<I...>) {
            auto one = [&]<typename M>(std::type_identity<M>) {
                M message{};
                filler.Fill(message);
                Variant variant{message};
                ASSERT_EQ(Encode(variant), LegacyEncode(variant))
                    << table::Table<M>::name << " round " << round;
            };
            (one(std::type_identity<std::variant_alternative_t<I, Variant>>{}), ...);
        }
        (std::make_index_sequence<std::variant_size_v<Variant>>{});
    }
}

TEST(ProtocolWireTest, TablesWriteTheBytesOfTheHandWrittenEncoders) {
    CheckSameBytes<ClientMessage>(2000);
    CheckSameBytes<ServerMessage>(2000);
}

}  // namespace
}  // namespace net
