// Start-up and the saved settings, on the whole headless game: no save, a save missing fields, a
// damaged save, a launch count at its cap, the Japanese device, and settings made through the title
// menu found again after the program state is thrown away.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <sqlite3.h>

#include "GameHarness.h"
#include "engine/AudioSystem.h"
#include "engine/Dropdown.h"
#include "engine/InputField.h"
#include "engine/Toggle.h"
#include "game/scene/OverlayScene.h"

namespace game::test {
namespace {

void Store(const std::filesystem::path& dir, const char* json) {
    engine::SaveStore store(dir);
    ASSERT_TRUE(store.Save(MainSceneCtrl::SAVE_KEY_APP, nlohmann::ordered_json::parse(json)));
}

class StartUpEndToEnd : public ::testing::Test {
  protected:
    SaveDir dir;
};

TEST_F(StartUpEndToEnd, AFirstLaunchStoresTheDefaults) {
    GameHarness game(dir.path);
    game.Step();
    EXPECT_EQ(game.TitleAlpha(), 0.0f);  // invisible while the texts load
    game.StepSeconds(0.45);
    EXPECT_EQ(game.TitleAlpha(), 0.0f);
    game.ReachTitle();
    EXPECT_EQ(game.TitleAlpha(), 1.0f);
    const nlohmann::json stored = *game.Stored();
    EXPECT_EQ(stored.at("appLaunchCnt"), 1);
    EXPECT_EQ(stored.at("unmute"), true);
    EXPECT_EQ(stored.at("lv"), 0);
    EXPECT_EQ(stored.at("multiPlayNotice"), true);
    EXPECT_EQ(stored.at("nickname"), "Nickname");
    EXPECT_EQ(stored.at("rating"), 1500);
    EXPECT_EQ(stored.size(), 7u);
    for (const char* name : MainSceneCtrl::HISTORY_NAMES) {
        EXPECT_EQ(stored.at("histories").at("histories").at(name), (nlohmann::json{{"lose", 0}, {"win", 0}}));
    }
    // The stored text keeps the members in their declared order, the history set's own fields too.
    EXPECT_EQ(game.Stored()->dump(),
              R"({"appLaunchCnt":1,"unmute":true,"lv":0,"multiPlayNotice":true,"nickname":"Nickname",)"
              R"("rating":1500,"histories":{"histories":{"Normal":{"win":0,"lose":0},)"
              R"("Very Hard":{"win":0,"lose":0},"Nightmare":{"win":0,"lose":0},"Master":{"win":0,"lose":0},)"
              R"("Multi Play":{"win":0,"lose":0}}}})");
    EXPECT_EQ(game.TextOf("TitleMenu/Rating/Text"), "1,500");
    EXPECT_TRUE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_TITLE_MENU));
    EXPECT_FALSE(game.Shown(OverlayCanasCtrl::CANVAS_GROUP_BATTLE_INFO));
    EXPECT_EQ(game.tables.SelectedLocale(), "en");
}

TEST_F(StartUpEndToEnd, AStoredRecordWithoutSomeFieldsKeepsTheirDefaults) {
    Store(dir.path, R"({"appLaunchCnt": 999998, "unmute": false, "lv": 2, "nickname": "Mika",
                        "histories": {"histories": {"Very Hard": {"win": 3, "lose": 2}}}})");
    GameHarness game(dir.path);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    EXPECT_EQ(ctrl.appLaunchCnt, 999999);
    EXPECT_EQ(ctrl.lv, 2);
    EXPECT_EQ(ctrl.nickname, "Mika");
    EXPECT_EQ(ctrl.rating, 1500);
    EXPECT_TRUE(ctrl.multiPlayNotice);
    EXPECT_EQ(ctrl.histories["Very Hard"].Win(), 3);
    EXPECT_EQ(ctrl.histories["Normal"].Lose(), 0);
    // The title shows what was loaded; a muted game starts silent with the muted face.
    EXPECT_EQ(game.Overlay().Find(OverlayPaths::LEVEL)->GetBehaviour<engine::Dropdown>()->Value(), 2);
    EXPECT_EQ(game.Overlay().Find(OverlayPaths::NICKNAME)->GetBehaviour<engine::InputField>()->GetText(),
              "Mika");
    EXPECT_EQ(game.engine.GetSystem<engine::AudioSystem>().MasterVolume(), 0.0f);
    EXPECT_FALSE(game.Overlay().Find("TitleMenu/Sound/Unmute")->ActiveSelf());
    EXPECT_TRUE(game.Overlay().Find("TitleMenu/Sound/Mute")->ActiveSelf());

    // The launch count stays at its cap.
    GameHarness again(dir.path);
    again.ReachTitle();
    EXPECT_EQ(again.Stored()->at("appLaunchCnt"), 999999);
}

TEST_F(StartUpEndToEnd, ADamagedSaveIsMovedAsideAndTheGameStartsFromTheDefaults) {
    {
        std::ofstream file(dir.path / engine::SaveStore::FILE_NAME, std::ios::binary);
        file << "this is not a database, nor was it ever";
    }
    GameHarness game(dir.path);
    game.ReachTitle();
    EXPECT_EQ(game.Ctrl().nickname, "Nickname");
    EXPECT_EQ(game.Stored()->at("appLaunchCnt"), 1);
    int aside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path)) {
        aside += entry.path().filename().string().find("damaged") != std::string::npos;
    }
    EXPECT_EQ(aside, 1);
}

// Files beside the save whose names say they hold something the game could not read.
std::vector<std::filesystem::path> KeptAside(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        if (name.find("damaged") != std::string::npos && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// Stores the text as it is, without going through JSON (a deep record would overflow the writer).
void StoreText(const std::filesystem::path& dir, const std::string& text) {
    Store(dir, "{}");
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir / engine::SaveStore::FILE_NAME).c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "UPDATE records SET value = ?1 WHERE key = 'App'", -1, &st, nullptr);
    sqlite3_bind_text(st, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
}

std::string ReadFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// A member nested 50,000 deep used to overflow the stack at every start: it is a damaged record now.
TEST_F(StartUpEndToEnd, ADeeplyNestedRecordIsMovedAsideAndTheGameStarts) {
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    StoreText(dir.path, R"({"nickname": "Mika", "x": )" + deep + "}");
    GameHarness game(dir.path);
    game.ReachTitle();
    EXPECT_EQ(game.Ctrl().nickname, "Nickname");
    EXPECT_EQ(game.Stored()->at("appLaunchCnt"), 1);
    EXPECT_EQ(KeptAside(dir.path).size(), 1u);
}

// A record not read whole keeps what it can, and its stored text is kept beside the save before the
// first save replaces it.
TEST_F(StartUpEndToEnd, ARecordNotReadWholeIsKeptBesideTheSaveBeforeItIsReplaced) {
    struct Case {
        const char* name;
        std::string text;
        int32_t veryHardWins;  // what is read of the other levels
    };
    const Case cases[] = {
        {"a negative count",
         R"({"lv": 1, "histories": {"histories": {"Normal": {"win": -1, "lose": 2}, "Very Hard": {"win": 3, "lose": 0}}}})",
         3},
        {"a count as text",
         R"({"histories": {"histories": {"Nightmare": {"win": "3", "lose": 0}, "Very Hard": {"win": 5, "lose": 0}}}})",
         5},
        {"a fraction", R"({"histories": {"histories": {"Very Hard": {"win": 2, "lose": 3.5}}}})", 2},
        {"an unknown entry",
         R"({"histories": {"histories": {"Impossible": {"win": 1, "lose": 1}, "Very Hard": {"win": 4, "lose": 0}}}})",
         4},
        {"not an object", "[1, 2, 3]", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveDir fresh;
        StoreText(fresh.path, c.text);
        {
            GameHarness game(fresh.path);
            game.ReachTitle();
            EXPECT_EQ(game.Ctrl().histories["Very Hard"].Win(), c.veryHardWins);
            EXPECT_EQ(game.Stored()->at("histories").at("histories").at("Very Hard").at("win"),
                      c.veryHardWins);
            EXPECT_EQ(game.Stored()->at("appLaunchCnt"), 1);  // the start-up saved
        }
        const auto kept = KeptAside(fresh.path);
        ASSERT_EQ(kept.size(), 1u);
        EXPECT_EQ(ReadFile(kept[0]), c.text);
        // A record read whole keeps no further copy.
        GameHarness again(fresh.path);
        again.ReachTitle();
        EXPECT_EQ(KeptAside(fresh.path).size(), 1u);
    }
}

TEST_F(StartUpEndToEnd, AJapaneseDeviceSelectsTheSecondLocaleBeforeTheTitleFadesIn) {
    GameHarness game(dir.path, 1, "ja");
    ASSERT_TRUE(game.StepUntil([&] { return game.tables.SelectedLocale() == "ja"; }, 1.0));
    EXPECT_EQ(game.Ctrl().appLaunchCnt, 0);  // still before the fade-in
    game.ReachTitle();
    EXPECT_EQ(game.tables.SelectedLocale(), game.tables.AvailableLocales().at(1));
}

TEST_F(StartUpEndToEnd, SettingsMadeOnTheTitleMenuAreFoundAgainAfterARestart) {
    {
        GameHarness game(dir.path);
        game.ReachTitle();
        game.Overlay().Find(OverlayPaths::LEVEL)->GetBehaviour<engine::Dropdown>()->SetValue(1);
        game.Press(OverlayPaths::NICKNAME);  // the default "Nickname" makes way for what is typed
        game.Step();
        game.backend.TypeText("Aki");
        game.backend.PressKey(engine::Key::Return);
        game.Step();
        game.Press(OverlayPaths::SOUND);
        game.Press(OverlayPaths::NOTICE);
        EXPECT_EQ(game.engine.GetSystem<engine::AudioSystem>().MasterVolume(), 0.0f);
    }
    GameHarness game(dir.path);
    game.ReachTitle();
    MainSceneCtrl& ctrl = game.Ctrl();
    EXPECT_EQ(ctrl.lv, 1);
    EXPECT_EQ(ctrl.nickname, "Aki");
    EXPECT_FALSE(ctrl.unmute);
    EXPECT_FALSE(ctrl.multiPlayNotice);
    EXPECT_EQ(ctrl.appLaunchCnt, 2);
    EXPECT_FALSE(game.Overlay().Find(OverlayPaths::NOTICE)->GetBehaviour<engine::Toggle>()->IsOn());

    // Sound back on, and a cleared nickname stores the default.
    game.Press(OverlayPaths::SOUND);
    EXPECT_EQ(game.engine.GetSystem<engine::AudioSystem>().MasterVolume(), 1.0f);
    EXPECT_EQ(game.Stored()->at("unmute"), true);
    game.Press(OverlayPaths::NICKNAME);
    for (int i = 0; i < 3; ++i) {
        game.backend.PressKey(engine::Key::Backspace);
        game.Step();
    }
    game.backend.PressKey(engine::Key::Return);
    game.Step();
    EXPECT_EQ(game.Stored()->at("nickname"), "Nickname");
    // The cleared field shows its placeholder, though it was hidden when the title faded in.
    game.StepSeconds(1.0);
    engine::SceneObject* placeholder =
        game.Overlay().Find(std::string(OverlayPaths::NICKNAME) + "/Placeholder");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->ActiveInHierarchy());
    EXPECT_GT(placeholder->GetBehaviour<engine::Text>()->color.a, 0.5f);
}

TEST_F(StartUpEndToEnd, ANicknameBeingTypedWhenTheGameClosesIsKept) {
    {
        GameHarness game(dir.path);
        game.ReachTitle();
        game.Press(OverlayPaths::NICKNAME);
        game.Step();
        game.backend.TypeText("Mio");
        game.Step();  // typed, never confirmed: the window closes with the field still focused
    }
    GameHarness game(dir.path);
    game.ReachTitle();
    EXPECT_EQ(game.Ctrl().nickname, "Mio");
}

}  // namespace
}  // namespace game::test
