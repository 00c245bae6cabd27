// StringTables: locale list, selection, fallback to the default locale, arguments, bad files.
#include "engine/StringTables.h"

#include <gtest/gtest.h>

#include "engine/Engine.h"

namespace engine {
namespace {

const std::filesystem::path DATA = TEST_DATA_DIR;

class StringTablesTest : public ::testing::Test {
  protected:
    // A fatal failure in SetUp makes the framework skip the test body, so the tests can count on
    // loaded tables. The fixture is built anew for each test, so a selected locale does not carry
    // over.
    void SetUp() override { ASSERT_TRUE(tables.Initialize()); }
    StringTables tables{DATA / "locales"};
};

TEST_F(StringTablesTest, ListsLocalesInOrderWithTheFirstAsDefault) {
    EXPECT_TRUE(tables.IsReady());
    EXPECT_EQ(tables.AvailableLocales(), (std::vector<std::string>{"en", "ja"}));
    EXPECT_EQ(tables.DefaultLocale(), "en");
    EXPECT_EQ(tables.SelectedLocale(), "en");
    // An unlisted locale is refused with false, and the selection stays as it was.
    EXPECT_FALSE(tables.SetSelectedLocale("de"));
    EXPECT_EQ(tables.SelectedLocale(), "en");
}

TEST_F(StringTablesTest, LooksUpInTheSelectedLocaleAndFallsBackToTheDefault) {
    struct Case {
        const char* locale;
        const char* entry;
        std::vector<FormatArg> args;
        std::string expected;
    };
    // Arguments are placed by index, so a translation may use them in any order and they may be
    // numbers or text. 0.25 lies exactly between 0.2 and 0.3 and comes out as 0.2. With too few
    // arguments the whole text comes back raw, not half filled in.
    const Case cases[] = {
        {"en", "HELLO", {}, "Hello"},
        {"ja", "HELLO", {}, "こんにちは"},
        {"ja", "ONLY_EN", {}, "English only"},  // missing in ja: default locale
        {"en", "COUNT", {1, 12}, "1 waiting, 12 in rooms"},
        {"ja", "COUNT", {3, "x"}, "待機 3 人、ルーム x 人"},
        {"en", "SHARE", {0.25}, "0.2 share"},
        {"en", "NOWHERE", {}, "NOWHERE"},                   // missing everywhere: the key back
        {"en", "COUNT", {1}, "{0} waiting, {1} in rooms"},  // too few arguments: the raw text
    };
    for (const auto& c : cases) {
        // Set anew for each row, since all rows share the same tables and would otherwise depend
        // on the row before.
        ASSERT_TRUE(tables.SetSelectedLocale(c.locale));
        EXPECT_EQ(tables.GetLocalizedString("Sample", c.entry, c.args), c.expected)
            << c.locale << " " << c.entry;
    }
    EXPECT_EQ(tables.GetLocalizedString("NoSuchTable", "HELLO"), "HELLO");
}

TEST(StringTables, NotReadyBeforeInitialization) {
    StringTables tables(DATA / "locales");
    EXPECT_FALSE(tables.IsReady());
    // A lookup before Initialize is allowed and hands back the key, just as for an entry that does
    // not exist.
    EXPECT_EQ(tables.GetLocalizedString("Sample", "HELLO"), "HELLO");
}

// Bad files are reported and left out; the rest still works and the tables become ready.
TEST(StringTables, MalformedFilesAreLeftOutWithoutStoppingTheRest) {
    StringTables tables(DATA / "bad_locales");
    // The return value tells whether everything loaded; IsReady tells whether loading has
    // finished. Callers must not take false to mean that the tables are unusable.
    EXPECT_FALSE(tables.Initialize());
    EXPECT_TRUE(tables.IsReady());
    // "../locales/en" and 7 are refused; "ja" is listed but has no folder.
    EXPECT_EQ(tables.AvailableLocales(), (std::vector<std::string>{"en", "ja"}));
    EXPECT_EQ(tables.GetLocalizedString("Sample", "HELLO"), "Hello");
    // Nothing usable was loaded for these tables, so the lookup returns the key, the same as for
    // an unknown table.
    for (const char* table : {"Broken", "Wrong", "List"}) {
        EXPECT_EQ(tables.GetLocalizedString(table, "HELLO"), "HELLO") << table;
    }
    // A listed locale can be selected even without a folder. Its lookups then fall back to the
    // default locale, hence the English text.
    ASSERT_TRUE(tables.SetSelectedLocale("ja"));
    EXPECT_EQ(tables.GetLocalizedString("Sample", "HELLO"), "Hello");
}

TEST(StringTables, MissingLocaleListGivesReadyEmptyTables) {
    StringTables tables(DATA / "no_such_folder");
    // Without a list there is no default locale to fall back to, so lookups end at the key.
    EXPECT_FALSE(tables.Initialize());
    EXPECT_TRUE(tables.IsReady());
    EXPECT_TRUE(tables.AvailableLocales().empty());
    EXPECT_EQ(tables.GetLocalizedString("Sample", "HELLO"), "HELLO");
}

TEST(StringTables, ServesAsTheEnginesInstanceOnceGivenItsRoot) {
    Engine engine;
    StringTables& tables = engine.GetSystem<StringTables>();
    // The engine creates this instance itself, so the folder is given afterwards, and it must be
    // given before Initialize reads it.
    tables.SetRoot(DATA / "locales");
    EXPECT_TRUE(tables.Initialize());
    // The locale is selected through Engine::Current but the text is read through tables. The
    // Japanese result shows that both are the same instance.
    ASSERT_TRUE(Engine::Current()->GetSystem<StringTables>().SetSelectedLocale("ja"));
    EXPECT_EQ(tables.GetLocalizedString("Sample", "HELLO"), "こんにちは");
}

// The shipped list: English first and default, Japanese second.
TEST(StringTables, ShippedLocaleListPutsEnglishFirstAndJapaneseSecond) {
    // The path is joined by the compiler from two adjacent literals, so ASSET_DIR must be defined
    // as a string literal.
    StringTables tables(ASSET_DIR "/locales");
    tables.Initialize();
    // Fatal on purpose: the two lines below index the list and would read past its end if it were
    // shorter.
    ASSERT_GE(tables.AvailableLocales().size(), 2u);
    EXPECT_EQ(tables.AvailableLocales()[0], "en");
    EXPECT_EQ(tables.AvailableLocales()[1], "ja");
}

}  // namespace
}  // namespace engine
