// SaveStore: round trips, replacement, and recovery from damaged files without losing them.
#include "engine/SaveStore.h"

#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/TempDir.h"

namespace engine {
namespace {

// Ordered: equal records also have their members in the same order.
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// Opened in binary mode so that the comparisons are byte for byte. A file that cannot be opened
// yields an empty string, not an error.
std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Works on the file through its own connection, bypassing SaveStore. sqlite3_open creates a
// missing file, which the damage cases rely on. A failed ASSERT returns from this function only,
// and the calling test carries on with the failure recorded.
void Exec(const fs::path& file, const char* sql) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// Files the store left beside its own, i.e. damaged files moved aside.
std::vector<fs::path> MovedAside(const fs::path& dir) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // A moved database may have -wal and -shm files beside it with the same prefix. They are
        // skipped so that one moved database counts as one entry.
        if (name.starts_with("save.db.damaged-") && !name.ends_with("-wal") && !name.ends_with("-shm")) {
            found.push_back(entry.path());
        }
    }
    return found;
}

// The text stored under `key`, read straight from the file.
std::string StoredText(const std::filesystem::path& file, const char* key) {
    // A missing row leaves the result empty.
    sqlite3* db = nullptr;
    std::string text;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT value FROM records WHERE key = ?1", -1, &st, nullptr);
        // SQLITE_STATIC makes SQLite use the caller's buffer without copying it, so key has to
        // stay valid until the statement is finalized.
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        if (sqlite3_step(st) == SQLITE_ROW) {
            // The column's text belongs to the statement and is gone after sqlite3_finalize, so it
            // is copied into a string first.
            text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        }
        sqlite3_finalize(st);
    }
    // Also reached when the open failed, since SQLite normally hands back a handle that needs
    // closing in that case too.
    sqlite3_close(db);
    return text;
}

TEST(SaveStore, RoundTripsReplacesAndPersistsAcrossReopen) {
    testing_support::TempDir dir;
    const json first = {
        {"appLaunchCnt", 1}, {"nickname", "ニックネーム"}, {"histories", {{"Normal", {{"win", 2}}}}}};
    const json second = {{"appLaunchCnt", 2}};
    const std::string trickyKey = "App'); DROP TABLE records; --";
    {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.IsAvailable());
        EXPECT_FALSE(store.HasKey("App"));
        EXPECT_EQ(store.Load("App"), std::nullopt);
        EXPECT_TRUE(store.Save("App", first));
        EXPECT_EQ(store.Load("App"), first);  // members in the order given, not sorted
        EXPECT_EQ(StoredText(store.FilePath(), "App"), first.dump());
        EXPECT_TRUE(store.Save("App", second));  // replaces, does not merge
        EXPECT_EQ(store.Load("App"), second);
        EXPECT_TRUE(store.Save(trickyKey, json::array({1, 2})));
    }
    SaveStore reopened(dir.Path());
    EXPECT_TRUE(reopened.HasKey("App"));
    EXPECT_EQ(reopened.Load("App"), second);
    EXPECT_EQ(reopened.Load(trickyKey), json::array({1, 2}));
    EXPECT_FALSE(reopened.HasKey("app"));
    EXPECT_TRUE(MovedAside(dir.Path()).empty());
}

TEST(SaveStore, UsesWriteAheadLogging) {
    testing_support::TempDir dir;
    SaveStore store(dir.Path());
    ASSERT_TRUE(store.Save("k", 1));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.FilePath().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
    sqlite3_finalize(st);
    sqlite3_close(db);
}

TEST(SaveStore, InvalidUtf8InATextIsReplacedNotFatal) {
    testing_support::TempDir dir;
    SaveStore store(dir.Path());
    EXPECT_TRUE(store.Save("App", {{"nickname", std::string("ab\xff")}}));
    EXPECT_EQ(store.Load("App"), json({{"nickname", "ab\xEF\xBF\xBD"}}));
}

// damage is a plain function pointer, so the lambdas given for it cannot capture anything. Each
// receives the path of a file that does not exist yet and creates the bad file itself.
struct DamageCase {
    const char* name;
    void (*damage)(const fs::path& file);
};

class SaveStoreDamage : public ::testing::TestWithParam<DamageCase> {};

// Whatever the damage, the old file is kept byte for byte beside a fresh, empty, working store.
TEST_P(SaveStoreDamage, MovesTheFileAsideAndStartsEmpty) {
    testing_support::TempDir dir;
    const fs::path file = dir.Path() / SaveStore::FILE_NAME;
    GetParam().damage(file);
    const std::string before = ReadBytes(file);
    fs::path log = file;
    log += "-wal";
    const bool hadLog = fs::exists(log);
    const std::string logBefore = hadLog ? ReadBytes(log) : "";

    SaveStore store(dir.Path());
    ASSERT_TRUE(store.IsAvailable());
    EXPECT_FALSE(store.HasKey("App"));
    EXPECT_EQ(store.Load("App"), std::nullopt);
    const auto aside = MovedAside(dir.Path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_TRUE(ReadBytes(aside[0]) == before) << "the moved file differs from the damaged one";
    if (hadLog) {  // its write-ahead log goes with it, so it is never replayed into the new file
        fs::path asideLog = aside[0];
        asideLog += "-wal";
        EXPECT_TRUE(ReadBytes(asideLog) == logBefore);
    }

    EXPECT_TRUE(store.Save("App", {{"lv", 2}}));
    EXPECT_EQ(SaveStore(dir.Path()).Load("App"), json({{"lv", 2}}));
}

// The cases cover a file that is no database, one cut short, a valid database whose records table
// lacks the key and value columns, and a bad file with a log beside it. The names become part of
// the test names, so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, SaveStoreDamage,
    ::testing::Values(
        DamageCase{"NotADatabase",
                   [](const fs::path& f) { std::ofstream(f, std::ios::binary) << std::string(4096, 'x'); }},
        DamageCase{"TruncatedDatabase",
                   [](const fs::path& f) {
                       Exec(f, "CREATE TABLE t(a); INSERT INTO t VALUES (randomblob(20000));");
                       // An SQLite file starts with a 100-byte header. Cutting there keeps the
                       // header and loses the content, so the file still looks like a database
                       // from its first bytes.
                       fs::resize_file(f, 100);
                   }},
        DamageCase{"ForeignSchema", [](const fs::path& f) { Exec(f, "CREATE TABLE records (id INTEGER);"); }},
        DamageCase{"NotADatabaseWithLeftoverLog",
                   [](const fs::path& f) {
                       std::ofstream(f, std::ios::binary) << std::string(4096, 'y');
                       fs::path log = f;
                       log += "-wal";
                       // The leftover log is no valid log either. The test checks that its bytes
                       // move along with the main file.
                       std::ofstream(log, std::ios::binary) << std::string(100, 'z');
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// A program killed right after a save (no clean close) loses nothing.
TEST(SaveStore, SaveSurvivesTheProcessDyingWithoutClosing) {
    testing_support::TempDir dir;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        auto* store = new SaveStore(dir.Path());  // never closed
        _exit(store->Save("App", {{"appLaunchCnt", 7}}) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(SaveStore(dir.Path()).Load("App"), json({{"appLaunchCnt", 7}}));
}

// Killed with SIGKILL in the middle of saving, again and again: the store always opens whole and holds
// at least the last save the program saw succeed (synchronous=NORMAL keeps every commit in the log
// across a process crash).
TEST(SaveStore, KillNineInTheMiddleOfSavesKeepsEveryCommittedSave) {
    testing_support::TempDir dir;
    for (int round = 0; round < 8; ++round) {
        int pipeFds[2];
        ASSERT_EQ(pipe(pipeFds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeFds[0]);
            SaveStore store(dir.Path());
            for (int n = 1;; ++n) {
                const int value = round * 1'000'000 + n;
                if (!store.Save("App", {{"n", value}, {"pad", std::string(size_t(n % 3000), 'x')}}) ||
                    write(pipeFds[1], &value, sizeof value) != sizeof value) {
                    _exit(1);
                }
            }
        }
        close(pipeFds[1]);
        // Let it save for a moment that differs each round, then kill it without warning.
        int last = 0, value = 0;
        for (int reads = 0; reads < 50 + round * 37 && read(pipeFds[0], &value, sizeof value) == sizeof value;
             ++reads) {
            last = value;
        }
        kill(child, SIGKILL);
        while (read(pipeFds[0], &value, sizeof value) == sizeof value) {
            last = value;  // reported before the kill landed
        }
        close(pipeFds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_GT(last, 0);

        SaveStore reopened(dir.Path());
        const auto stored = reopened.Load("App");
        ASSERT_TRUE(stored) << "round " << round;
        EXPECT_GE((*stored)["n"].get<int>(), last) << "round " << round;
        EXPECT_TRUE(MovedAside(dir.Path()).empty());
    }
}

// A record that cannot be read (not JSON, or nested so deep that copying it would exhaust the stack)
// moves the whole file aside; one just within the depth bound loads.
TEST(SaveStore, UnreadableRecordMovesTheFileAside) {
    const std::string deep = std::string(50000, '[') + std::string(50000, ']');
    const std::string deepMember = "{\"lv\": 1, \"x\": " + deep + "}";
    const std::string atTheBound =
        std::string(SaveStore::MAX_DEPTH, '[') + "\"[[[{\"" + std::string(SaveStore::MAX_DEPTH, ']');
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"not JSON", "{\"lv\": ", false},
        {"nested 50,000 deep", deepMember, false},
        {"one level past the bound", "[" + atTheBound + "]", false},
        {"at the bound, brackets in a text", atTheBound, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing_support::TempDir dir;
        {
            SaveStore store(dir.Path());
            ASSERT_TRUE(store.Save("Other", 1));
        }
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() / SaveStore::FILE_NAME).c_str(), &db), SQLITE_OK);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO records (key, value) VALUES ('App', ?1)", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, c.text.data(), static_cast<int>(c.text.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        sqlite3_close(db);

        SaveStore store(dir.Path());
        EXPECT_TRUE(store.HasKey("App"));
        if (c.loads) {
            EXPECT_EQ(store.Load("App"), json::parse(c.text));
            EXPECT_TRUE(MovedAside(dir.Path()).empty());
            continue;
        }
        EXPECT_EQ(store.Load("App"), std::nullopt);
        const auto aside = MovedAside(dir.Path());
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(StoredText(aside[0], "App"), c.text);  // kept as it was
        EXPECT_FALSE(store.HasKey("Other"));             // the store starts empty; the old file keeps it
        EXPECT_TRUE(store.Save("App", {{"lv", 1}}));
        EXPECT_EQ(store.Load("App"), json({{"lv", 1}}));
    }
}

TEST(SaveStore, KeepCopyWritesTheStoredTextBesideTheStore) {
    testing_support::TempDir dir;
    SaveStore store(dir.Path());
    EXPECT_TRUE(store.KeepCopy("App", "nothing stored"));  // nothing to keep
    EXPECT_TRUE(MovedAside(dir.Path()).empty());
    ASSERT_TRUE(store.Save("App", json::parse(R"({"lv": 1, "histories": {"win": -1}})")));
    const std::string stored = StoredText(store.FilePath(), "App");
    ASSERT_TRUE(store.KeepCopy("App", "test"));
    ASSERT_TRUE(store.KeepCopy("App", "test"));  // a second copy in the same second gets its own name
    const auto copies = MovedAside(dir.Path());
    ASSERT_EQ(copies.size(), 2u);
    for (const auto& copy : copies) {
        EXPECT_TRUE(copy.filename().string().ends_with("-App.json")) << copy;
        EXPECT_EQ(ReadBytes(copy), stored);
    }
    EXPECT_NE(copies[0], copies[1]);
    EXPECT_EQ(store.Load("App"), json::parse(stored));  // the store itself is untouched
}

// The web build copies the files to the browser's storage after each change: every committed save
// and every file moved aside must say so, and nothing else.
TEST(SaveStore, AfterWriteFollowsEachChangeOfTheFiles) {
    testing_support::TempDir dir;
    {
        SaveStore store(dir.Path());
        ASSERT_TRUE(store.Save("Other", 1));
    }
    Exec(dir.Path() / SaveStore::FILE_NAME, "INSERT INTO records (key, value) VALUES ('App', '{');");

    SaveStore store(dir.Path());
    int writes = 0;
    store.SetAfterWrite([&writes] { ++writes; });
    EXPECT_TRUE(store.HasKey("Other"));
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(store.Load("App"), std::nullopt);  // damaged: moved aside
    EXPECT_EQ(writes, 1);
    EXPECT_TRUE(store.Save("App", {{"lv", 2}}));
    EXPECT_TRUE(store.Save("App", {{"lv", 1}}));
    EXPECT_EQ(writes, 3);
}

TEST(SaveStore, UnusableDirectoryLeavesTheStoreUnavailableWithoutThrowing) {
    testing_support::TempDir dir;
    const fs::path blocker = dir.Path() / "file";
    std::ofstream(blocker) << "not a folder";
    SaveStore store(blocker / "sub");
    EXPECT_FALSE(store.IsAvailable());
    EXPECT_FALSE(store.Save("App", 1));
    EXPECT_FALSE(store.HasKey("App"));
    EXPECT_EQ(store.Load("App"), std::nullopt);
    EXPECT_EQ(ReadBytes(blocker), "not a folder");
}

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
  public:
    // Only the pointer to the name is kept, so the name must outlive the object. A null value
    // means that the variable is to be unset.
    ScopedEnv(const char* name, const char* value) : name(name) {
        if (const char* old = std::getenv(name)) {
            // Copied into a string, because the pointer from getenv may become invalid once setenv
            // or unsetenv runs.
            previous = old;
        }
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // An empty optional means the variable did not exist and is removed again. One that existed
    // with an empty value is set back to empty.
    ~ScopedEnv() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

  private:
    const char* name;
    std::optional<std::string> previous;
};

TEST(SaveStore, DefaultDirectoryFollowsEnvironment) {
    struct Case {
        const char* dataDir;
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/tmp/override", "/xdg", "/home/u", "/tmp/override"},
        {nullptr, "/xdg", "/home/u", "/xdg/someapp"},
        {"", "relative/xdg", "/home/u", "/home/u/.local/share/someapp"},  // XDG paths must be absolute
        {nullptr, nullptr, "/home/u", "/home/u/.local/share/someapp"},
    };
    for (const auto& c : cases) {
        ScopedEnv a("SOMEAPP_DATA_DIR", c.dataDir), b("XDG_DATA_HOME", c.xdg), h("HOME", c.home);
        EXPECT_EQ(SaveStore::DefaultDirectory("someapp", "SOMEAPP_DATA_DIR"), fs::path(c.expected));
    }
}

}  // namespace
}  // namespace engine
