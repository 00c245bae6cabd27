// Localization lookups on a small fixture table, the shipped GameText tables, and LocalizedText on
// the real overlay when the locale changes.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "OverlayFixture.h"
#include "engine/Engine.h"
#include "engine/StringTables.h"
#include "game/Localization.h"
#include "game/MainSceneCtrl.h"
#include "records/HistorySet.h"

namespace game::test {
namespace {

// An engine whose string tables are found from `root`, as the game's host sets them up.
class TablesScope {
  public:
    // The reference is bound to a system that engine owns, so engine has to be declared above
    // tables: members are initialised in declaration order, and the other way round GetSystem
    // would run on an engine that does not exist yet.
    explicit TablesScope(const std::string& root) : tables(engine.GetSystem<engine::StringTables>()) {
        // SetRoot just names the directory. Lookups still give nothing until Initialize has run,
        // which the first test relies on.
        tables.SetRoot(root);
    }
    engine::Engine engine{1};
    engine::StringTables& tables;
};

// One key is looked up in three states, in this order: before an engine exists, with a root set
// but nothing loaded, and after loading. The lookup is static and takes no engine, so the same
// call has to answer in all three without failing.
TEST(LocalizationTest, NothingUntilTheTablesAreReady) {
    EXPECT_EQ(Localization::GetLocalizedString("GameText", "GREETING"), std::nullopt);  // no engine
    TablesScope scope(TEST_DATA_DIR "/locales");
    EXPECT_EQ(Localization::GetLocalizedString("GameText", "GREETING"), std::nullopt);
    // The result is not asserted here; a failed load would show in the next lookup, which would
    // still be std::nullopt.
    scope.tables.Initialize();
    EXPECT_EQ(Localization::GetLocalizedString("GameText", "GREETING"), "Hello");
}

// The locale starts as English and is switched once, so the lines before SetSelectedLocale read
// the default texts and those after it the Japanese ones.
TEST(LocalizationTest, SelectedLocaleFallbackAndArguments) {
    TablesScope scope(TEST_DATA_DIR "/locales");
    ASSERT_TRUE(scope.tables.Initialize());
    // The list fills the placeholder in the text: {1} gives "1 players". There is no plural
    // handling, so the fixture's wording stays the same for one.
    EXPECT_EQ(Localization::GetLocalizedString("GameText", "JOIN_MULTI_PLAY", {1}),
              "1 players are waiting. Join them?");
    ASSERT_TRUE(scope.tables.SetSelectedLocale("ja"));
    EXPECT_EQ(Localization::SelectedLocale(), "ja");
    EXPECT_EQ(Localization::GetLocalizedString("GameText", "GREETING"), "こんにちは");
    EXPECT_EQ(Localization::GetLocalizedString("GameText", "JOIN_MULTI_PLAY", {1}),
              "1 人が待っています。参加しますか？");
    // Missing in Japanese: the default locale's text.
    EXPECT_EQ(Localization::GetLocalizedString("GameText", "ONLY_EN"), "Only in English");
}

// The files are read straight from the asset directory without an engine, so this checks the
// shipped data itself rather than the lookup and its fallback, which would hide a key missing in
// Japanese.
TEST(LocalizationTest, ShippedTablesHaveTheSameKeysInBothLanguagesWithEveryKeyTheGameUses) {
    auto keys = [](const char* locale) {
        std::ifstream in(std::string(ASSET_DIR) + "/locales/" + locale + "/GameText.json");
        // A missing or malformed file makes parse throw, which ends the test as a failure instead
        // of comparing two empty key sets.
        const nlohmann::json table = nlohmann::json::parse(in);
        std::set<std::string> out;
        for (auto it = table.begin(); it != table.end(); ++it) {
            const std::string& key = it.key();
            const auto& value = it.value();
            // The is_string test comes first because get<std::string>() throws on another JSON
            // type. EXPECT is used since an ASSERT cannot return from a lambda that yields a
            // value.
            EXPECT_TRUE(value.is_string() && !value.get<std::string>().empty()) << locale << " " << key;
            out.insert(key);
        }
        return out;
    };
    const auto en = keys("en");
    EXPECT_EQ(en, keys("ja"));
    // Checking the English set alone is enough, as the line above has compared it with the
    // Japanese one.
    for (const char* key : {"CANCEL",
                            "CLOSE",
                            "DRAW",
                            "EXIT",
                            "EXIT_DETAIL",
                            "FAILED_TO_CONNECT",
                            "INVITE_OTHERS_TO_MULTI_PLAY",
                            "JOIN_MULTI_PLAY",
                            "LOSE",
                            "MATCHING_PLAYER",
                            "MULTI_PLAY",
                            "MULTI_PLAY_NOTIFIACATION_DETAIL",
                            "NO",
                            "PLAY_OR_TUTORIAL",
                            "RESULT_LOSE_NUM_OF_UNITS",
                            "RESULT_LOSE_OTHERS",
                            "RESULT_LOSE_THREE_MARKS",
                            "RESULT_WIN_NUM_OF_UNITS",
                            "RESULT_WIN_OTHERS",
                            "RESULT_WIN_THREE_MARKS",
                            "TUTORIAL_1",
                            "TUTORIAL_7",
                            "WIN",
                            "YES",
                            "SINGLE_PLAY",
                            "TUTORIAL",
                            "HISTORY",
                            "LICENSE",
                            "LEVEL",
                            "NICKNAME",
                            "RATING",
                            "MULTI_PLAY_NOTIFICATION",
                            "WIN_COUNT",
                            "LOSE_COUNT",
                            "WINNING_PERCENTAGE",
                            "RECORD",
                            "BACK",
                            "NEXT_GAME",
                            "BACK_HOME",
                            "TAP_TO_CONTINUE"})
        EXPECT_TRUE(en.count(key)) << key;
}

class LocalizedOverlayTest : public OverlayFixture {
  protected:
    // engine comes from the base fixture, which is complete before this class's members are
    // initialised, so the reference can be bound here. Loading is left to each test, because
    // Initialize is part of what they exercise.
    LocalizedOverlayTest() : tables(engine.GetSystem<engine::StringTables>()) {
        tables.SetRoot(std::string(ASSET_DIR) + "/locales");
    }
    engine::StringTables& tables;
};

TEST_F(LocalizedOverlayTest, TitleTextsFollowTheLocaleOnceTheTablesAreReady) {
    ASSERT_TRUE(tables.Initialize());
    // The labels are read after a frame has run, both here and after the locale change; the test
    // does not expect them to change inside SetSelectedLocale itself.
    backend.Step();
    EXPECT_EQ(TextOf("TitleMenu/Menu/SinglePlay/Text"), "Play vs computer");
    ASSERT_TRUE(tables.SetSelectedLocale("ja"));
    backend.Step();
    EXPECT_EQ(TextOf("TitleMenu/Menu/SinglePlay/Text"), "コンピューターと対戦");
    EXPECT_EQ(TextOf("TitleMenu/Menu/MultiPlay/Text"), "オンライン対戦");
    // A hidden group catches up when it is shown.
    ctrl->TransitCanvasGroup(OverlayCanasCtrl::CANVAS_GROUP_ALL, OverlayCanasCtrl::CANVAS_GROUP_GAME_END);
    backend.Step();
    EXPECT_EQ(TextOf("GameEnd/NextGame/Text"), "次の対戦へ");
}

// Online play has one name in each language: the title's button, the record row and the result panel.
TEST_F(LocalizedOverlayTest, OnlinePlayReadsTheSameOnTheTitleTheRecordAndTheResult) {
    ASSERT_TRUE(tables.Initialize());
    // Both locales run on the same overlay, so the second pass also checks that texts already
    // shown in English are replaced.
    for (const char* locale : {"en", "ja"}) {
        SCOPED_TRACE(locale);
        ASSERT_TRUE(tables.SetSelectedLocale(locale));
        for (std::string_view group :
             {OverlayCanasCtrl::CANVAS_GROUP_HISTORY, OverlayCanasCtrl::CANVAS_GROUP_GAME_END})
            Element(std::string(group)).SetActive(true);
        // The result panel is filled again in each locale, with an empty history and no detail
        // text, since just the name in its row matters here.
        ctrl->ShowGameEnd("WIN", std::nullopt, MainSceneCtrl::MULTI_NAME, records::HistorySet::History{});
        backend.Step();
        const std::string word = TextOf("TitleMenu/Menu/MultiPlay/Text");
        // The locale is wrapped in a std::string so that the characters are compared, not two
        // pointers. Pinning the word itself keeps the next two checks from passing on three
        // equally wrong texts.
        EXPECT_EQ(word, std::string(locale) == "en" ? "Online play" : "オンライン対戦");
        EXPECT_EQ(TextOf(std::string("History/Table/") + MainSceneCtrl::MULTI_NAME + "/Name/Text"), word);
        EXPECT_EQ(TextOf("GameEnd/Table/Row/Name/Text"), word);
    }
}

}  // namespace
}  // namespace game::test
