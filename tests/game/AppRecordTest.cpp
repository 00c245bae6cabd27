// The saved settings record: its written form, and reading records that lack or garble members.
#include "game/AppRecord.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/Boundary.h"

namespace game {
namespace {

// Checks how an AppRecord travels to JSON through ToJson and back through ReadInto, and how
// StoredMsaa picks the samples alone out of a stored record. ReadInto writes over a record that
// already has values: what it refuses keeps the old value, and the returned count says how many
// things were not taken as stored, 0 for a clean read. History counts are placed only under names
// the record already holds, so the set of names given here decides which of them can be read.
// Whole records are compared through their JSON.
AppRecord Fresh() {
    AppRecord record;
    record.histories = records::HistorySet({"Normal", "Very Hard", "Nightmare", "Master", "Multi Play"});
    return record;
}

TEST(AppRecordTest, WritesExactlyTheSavedMembersInOrder) {
    AppRecord record = Fresh();
    record.histories["Very Hard"].SetWin(3);
    const nlohmann::ordered_json json = ToJson(record);
    std::vector<std::string> names;
    for (const auto& [name, value] : json.items()) {
        names.push_back(name);
    }
    // An ordered_json yields its members in the order they were inserted, so this pins the order
    // as well as the names. The samples are missing because a fresh record has none chosen.
    EXPECT_EQ(names, (std::vector<std::string>{"appLaunchCnt", "unmute", "lv", "multiPlayNotice", "nickname",
                                               "rating", "histories"}));
    EXPECT_EQ(json["histories"]["histories"]["Very Hard"]["win"], 3);
    EXPECT_EQ(json["nickname"], "Nickname");
    EXPECT_EQ(json["rating"], 1500);
}

TEST(AppRecordTest, RoundTripKeepsEveryValue) {
    AppRecord record = Fresh();
    record.appLaunchCnt = 41;
    record.unmute = false;
    record.lv = 2;
    record.multiPlayNotice = false;
    // Two spaces make a valid nickname and come back untrimmed; only an empty one is refused, as a
    // later test shows.
    record.nickname = "  ";
    record.rating = 1432;
    record.histories["Nightmare"].SetLose(7);
    record.msaa = 2;
    AppRecord read = Fresh();
    // Going through dump and parse tests the text form, not just the JSON tree in memory.
    EXPECT_EQ(ReadInto(nlohmann::json::parse(ToJson(record).dump()), read), 0);
    EXPECT_EQ(ToJson(read), ToJson(record));
    EXPECT_EQ(read.histories.Keys(), record.histories.Keys());  // order of the four records kept
}

TEST(AppRecordTest, MissingMembersKeepTheirValues) {
    AppRecord record = Fresh();
    // Differs from the default "Nickname", so a reader that reset missing members would be caught.
    record.nickname = "Kept";
    const auto stored =
        nlohmann::json::parse(R"({"lv": 1, "histories": {"histories": {"Normal": {"win": 2, "lose": 1}}}})");
    EXPECT_EQ(ReadInto(stored, record), 0);
    EXPECT_EQ(record.lv, 1);
    EXPECT_EQ(record.nickname, "Kept");
    EXPECT_TRUE(record.unmute);
    EXPECT_EQ(record.rating, 1500);
    EXPECT_EQ(record.histories["Normal"].Win(), 2);
    EXPECT_EQ(record.histories["Multi Play"].Lose(), 0);
}

TEST(AppRecordTest, UnusableMembersAreRefusedOneByOne) {
    struct Case {
        const char* name;
        const char* stored;
    };
    // Each entry spoils one member, so each must count exactly 1. The rating 4294967296 is 2^32,
    // which would become 0 if it were narrowed to 32 bits before the range check.
    const Case cases[] = {
        {"level out of range", R"({"lv": 4})"},
        {"negative level", R"({"lv": -1})"},
        {"level as text", R"({"lv": "1"})"},
        {"empty nickname", R"({"nickname": ""})"},
        {"nickname as number", R"({"nickname": 5})"},
        {"launches above the cap", R"({"appLaunchCnt": 1000000})"},
        {"sound as number", R"({"unmute": 0})"},
        {"rating beyond 32 bits", R"({"rating": 4294967296})"},
        {"negative count", R"({"histories": {"histories": {"Normal": {"win": -1, "lose": 0}}}})"},
        {"records without their set", R"({"histories": {"Normal": {"win": 1, "lose": 0}}})"},
        {"samples above 16", R"({"msaa": 17})"},
        {"negative samples", R"({"msaa": -1})"},
        {"samples as text", R"({"msaa": "4"})"},
    };
    for (const Case& c : cases) {
        AppRecord record = Fresh();
        const nlohmann::ordered_json before = ToJson(record);
        EXPECT_EQ(ReadInto(nlohmann::json::parse(c.stored), record), 1) << c.name;
        // Comparing the whole record shows that the refusal also left the other members alone.
        EXPECT_EQ(ToJson(record), before) << c.name;
    }
}

// The window's samples are written only once chosen, and read before the window opens, where an
// unusable value means the renderer's choice.
TEST(AppRecordTest, ChosenSamplesAreKeptOnlyOnceChosen) {
    AppRecord record = Fresh();
    EXPECT_FALSE(ToJson(record).contains("msaa"));
    // Zero is a choice of its own, no multisampling, and must be written; only an empty optional
    // leaves the member out.
    record.msaa = 0;
    EXPECT_EQ(ToJson(record)["msaa"], 0);
    struct Case {
        const char* stored;
        std::optional<int32_t> samples;
    };
    for (const Case& c : {Case{R"({"msaa": 4})", 4}, Case{R"({"msaa": 0})", 0},
                          Case{R"({"lv": 1})", std::nullopt}, Case{R"({"msaa": 99})", std::nullopt},
                          Case{R"({"msaa": "2"})", std::nullopt}, Case{R"([1, 2])", std::nullopt}}) {
        EXPECT_EQ(StoredMsaa(nlohmann::json::parse(c.stored)), c.samples) << c.stored;
    }
    // Probes the values around both ends of the allowed range, 0 and MAX_MSAA.
    for (const auto& probes :
         {testing_support::AroundMin(0), testing_support::AroundMax(AppRecord::MAX_MSAA)}) {
        for (const auto& probe : probes) {
            const auto stored = StoredMsaa(nlohmann::json{{"msaa", probe.value}});
            // The cast to int32_t is made only for allowed values, so a probe outside the range is
            // never narrowed.
            EXPECT_EQ(stored, probe.allowed ? std::optional<int32_t>(int32_t(probe.value)) : std::nullopt)
                << probe.value;
        }
    }
}

TEST(AppRecordTest, GoodMembersBesideABadOneAreRead) {
    AppRecord record = Fresh();
    // Two are counted: the level 9 and the member with an unknown name. The rating between them is
    // still read.
    EXPECT_EQ(ReadInto(nlohmann::json::parse(R"({"lv": 9, "rating": 1600, "unknown": true})"), record), 2);
    EXPECT_EQ(record.lv, 0);
    EXPECT_EQ(record.rating, 1600);
}

TEST(AppRecordTest, AnUnknownRecordNameIsLeftOut) {
    AppRecord record = Fresh();
    const auto stored = nlohmann::json::parse(
        R"({"histories": {"histories": {"Impossible": {"win": 5, "lose": 5}, "Normal": {"win": 1, "lose": 0}}}})");
    // The unknown entry counts once as a whole, not once each for its win and lose.
    EXPECT_EQ(ReadInto(stored, record), 1);  // not read whole: the caller keeps a copy before saving
    EXPECT_EQ(record.histories.Find("Impossible"), nullptr);
    EXPECT_EQ(record.histories["Normal"].Win(), 1);
    EXPECT_EQ(record.histories.Keys().size(), 5u);
}

// The "App" record as the build before the Master level wrote it: three levels and online play.
constexpr const char* SAVED_BEFORE_MASTER =
    R"({"appLaunchCnt":12,"unmute":false,"lv":2,"multiPlayNotice":true,"nickname":"Ann","rating":1516,)"
    R"("histories":{"histories":{"Normal":{"win":5,"lose":1},"Very Hard":{"win":3,"lose":4},)"
    R"("Nightmare":{"win":1,"lose":9},"Multi Play":{"win":2,"lose":2}}}})";

TEST(AppRecordTest, ASaveFromBeforeTheMasterLevelLoadsWholeAndGainsAnEmptyMasterRecord) {
    AppRecord record = Fresh();
    // A missing Master entry is not a refusal, so an older save still reads as 0 and its counts
    // stay at zero.
    EXPECT_EQ(ReadInto(nlohmann::json::parse(SAVED_BEFORE_MASTER), record), 0);
    EXPECT_EQ(record.appLaunchCnt, 12);
    EXPECT_FALSE(record.unmute);
    EXPECT_EQ(record.lv, 2);
    EXPECT_EQ(record.nickname, "Ann");
    EXPECT_EQ(record.rating, 1516);
    const std::pair<const char*, std::pair<int32_t, int32_t>> expected[] = {{"Normal", {5, 1}},
                                                                            {"Very Hard", {3, 4}},
                                                                            {"Nightmare", {1, 9}},
                                                                            {"Master", {0, 0}},
                                                                            {"Multi Play", {2, 2}}};
    for (const auto& [name, counts] : expected) {
        EXPECT_EQ(record.histories[name].Win(), counts.first) << name;
        EXPECT_EQ(record.histories[name].Lose(), counts.second) << name;
    }
    // The order comes from the set the record was built with, so Master keeps its place before
    // Multi Play although the save never names it.
    EXPECT_EQ(record.histories.Keys(),
              (std::vector<std::string>{"Normal", "Very Hard", "Nightmare", "Master", "Multi Play"}));
}

TEST(AppRecordTest, ASaveWithAMasterRecordReadWithTheOldThreeLevelsKeepsTheOthers) {
    AppRecord record = Fresh();
    record.histories["Master"].SetWin(6);
    record.histories["Nightmare"].SetLose(2);
    record.nickname = "Bo";
    const nlohmann::json saved = nlohmann::json::parse(ToJson(record).dump());

    AppRecord old;
    // Four names without Master stand for a program that does not know that level.
    old.histories = records::HistorySet({"Normal", "Very Hard", "Nightmare", "Multi Play"});
    // The Master record is the one entry it cannot place (and the game then keeps a copy of the save).
    EXPECT_EQ(ReadInto(saved, old), 1);
    EXPECT_EQ(old.nickname, "Bo");
    EXPECT_EQ(old.histories["Nightmare"].Lose(), 2);
    EXPECT_EQ(old.histories.Find("Master"), nullptr);
}

// One bad count costs only itself: every other count of every level is read.
TEST(AppRecordTest, ABadCountKeepsEveryOtherCount) {
    for (const char* bad : {"-1", "\"3\"", "3.5", "null", "{}"}) {
        SCOPED_TRACE(bad);
        AppRecord record = Fresh();
        // A win count other than zero tells a kept value from one reset to 0 when the stored win
        // is bad.
        record.histories["Normal"].SetWin(4);
        // Doubled braces are fmt's escape for literal ones, and the single {} takes the bad value.
        // That value goes in verbatim, so the case "{}" ends up as an empty JSON object.
        const auto stored = nlohmann::json::parse(fmt::format(
            R"({{"histories": {{"histories": {{"Normal": {{"win": {}, "lose": 2}},
                "Very Hard": {{"win": 3, "lose": 1}}, "Nightmare": 7, "Multi Play": {{"win": 9, "lose": 8}}}}}}}})",
            bad));
        // Master is absent from this text and adds nothing to the count.
        EXPECT_EQ(ReadInto(stored, record), 2);  // Normal's win, Nightmare's entry
        EXPECT_EQ(record.histories["Normal"].Win(), 4);
        EXPECT_EQ(record.histories["Normal"].Lose(), 2);
        EXPECT_EQ(record.histories["Very Hard"].Win(), 3);
        EXPECT_EQ(record.histories["Very Hard"].Lose(), 1);
        EXPECT_EQ(record.histories["Nightmare"].Win(), 0);
        EXPECT_EQ(record.histories["Multi Play"].Lose(), 8);
    }
}

TEST(AppRecordTest, ANicknameIsCutToTheFieldsLimit) {
    struct Case {
        std::string stored;
        std::string read;
        int refused;
    };
    // The limit of 16 counts code points, not bytes: this text is 3 * 3 + 13 = 22 bytes long and
    // still passes whole.
    const std::string sixteen = "\u3042\u3044\u3046abcdefghijklm";  // 3 kana and 13 letters
    // A nickname that is too long is cut and stored, yet still counts as 1, so a count above zero
    // does not always mean the old value stayed. In the last case one kana and 20 letters become
    // the kana and 15 letters.
    const Case cases[] = {
        {sixteen, sixteen, 0},
        {sixteen + "n", sixteen, 1},
        {std::string(1 << 20, 'x'), std::string(16, 'x'), 1},
        {"\u3042" + std::string(20, 'a'), "\u3042" + std::string(15, 'a'), 1},
    };
    for (const Case& c : cases) {
        AppRecord record = Fresh();
        EXPECT_EQ(ReadInto(nlohmann::json{{"nickname", c.stored}}, record), c.refused);
        EXPECT_EQ(record.nickname, c.read);
    }
}

TEST(AppRecordTest, ARecordThatIsNoObjectChangesNothing) {
    AppRecord record = Fresh();
    // The whole array counts as a single refusal, whatever it holds.
    EXPECT_EQ(ReadInto(nlohmann::json::array({1, 2}), record), 1);
    EXPECT_EQ(ToJson(record), ToJson(Fresh()));
}

}  // namespace
}  // namespace game
