// SaveStore: SQLite in WAL mode with synchronous=NORMAL: a commit is in the log when Save returns, so
// every committed save survives the program's crash or kill, and a save costs no wait for the disk (the
// log is synced at checkpoints; a power loss can lose the saves since the last one, never the file);
// parameterised statements only.
#include "engine/SaveStore.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <system_error>

#include <fmt/chrono.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <sqlite3.h>
#include <unistd.h>

namespace engine {
namespace {

// One prepared statement, finalized when it goes out of scope.
class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool Ok() const { return rc == SQLITE_OK; }
    int PrepareResult() const { return rc; }
    void Bind(int index, std::string_view text) {
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    int Step() { return sqlite3_step(stmt); }
    sqlite3_stmt* Get() { return stmt; }

  private:
    sqlite3_stmt* stmt = nullptr;
    int rc = SQLITE_OK;
};

enum class OpenResult { Ok, Damaged, Failed };

// Codes that say the file itself is not a usable store (as opposed to a busy, full or missing disk).
bool MeansDamaged(int rc) {
    switch (rc & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
        case SQLITE_READONLY:
        case SQLITE_ERROR:  // e.g. a "records" table of another shape
            return true;
        default:
            return false;
    }
}

std::string ErrorText(sqlite3* db, int rc) {
    return fmt::format("{} ({})", db ? sqlite3_errmsg(db) : sqlite3_errstr(rc), rc);
}

// Runs one statement that may return rows; `firstColumn` receives the first row's first column.
int Run(sqlite3* db, const char* sql, std::string* firstColumn = nullptr) {
    Statement st(db, sql);
    if (!st.Ok()) {
        return st.PrepareResult();
    }
    int rc;
    bool first = true;
    while ((rc = st.Step()) == SQLITE_ROW) {
        if (first && firstColumn) {
            const unsigned char* text = sqlite3_column_text(st.Get(), 0);
            *firstColumn = text ? reinterpret_cast<const char*>(text) : "";
        }
        first = false;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// True for an empty file (SQLite makes it a new database) or one that starts like a database.
bool HasDatabaseHeader(const std::filesystem::path& path) {
    constexpr char HEADER[] = "SQLite format 3";  // with its terminating zero: 16 bytes
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return true;  // unreadable: let SQLite say why
    }
    char head[sizeof(HEADER)] = {};
    in.read(head, sizeof(head));
    return in.gcount() == 0 || (in.gcount() == sizeof(head) && std::equal(head, head + sizeof(head), HEADER));
}

// The deepest nesting of arrays and objects in a JSON text, counted without building anything (the
// brackets inside strings do not count).
size_t NestingDepth(std::string_view text) {
    size_t depth = 0;
    size_t deepest = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                inString = false;
            }
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// Writes the whole text and forces it to the disk; false if any step failed.
bool WriteDurably(const std::filesystem::path& path, std::string_view text) {
    std::FILE* file = std::fopen(path.c_str(), "wbx");  // never over an existing file
    if (file == nullptr) {
        return false;
    }
    bool ok = std::fwrite(text.data(), 1, text.size(), file) == text.size() && std::fflush(file) == 0 &&
              fsync(fileno(file)) == 0;
    ok = std::fclose(file) == 0 && ok;
    return ok;
}

OpenResult TryOpen(const std::filesystem::path& path, sqlite3** out, std::string& why) {
    *out = nullptr;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        why = fmt::format("cannot create {}: {}", path.parent_path().string(), ec.message());
        return OpenResult::Failed;
    }
    const bool existed = std::filesystem::exists(path, ec);
    // SQLite discards the write-ahead log beside a file it cannot read; check the header first so
    // that such a file is moved aside with its log intact.
    if (existed && !HasDatabaseHeader(path)) {
        why = "not an SQLite database";
        return OpenResult::Damaged;
    }
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    auto fail = [&](int code, std::string text) {
        why = std::move(text);
        sqlite3_close(db);
        return existed && MeansDamaged(code) ? OpenResult::Damaged : OpenResult::Failed;
    };
    if (rc != SQLITE_OK) {
        return fail(rc, ErrorText(db, rc));
    }
    sqlite3_busy_timeout(db, 2000);  // another running copy holds a lock: wait, never treat as damage
    std::string check;
    if ((rc = Run(db, "PRAGMA quick_check", &check)) != SQLITE_OK) {
        return fail(rc, ErrorText(db, rc));
    }
    if (check != "ok") {
        return fail(SQLITE_CORRUPT, "integrity check failed: " + check);
    }
    rc = Run(db, "CREATE TABLE IF NOT EXISTS records (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL)");
    if (rc != SQLITE_OK) {
        return fail(rc, ErrorText(db, rc));
    }
    // A table of another shape under our name would only fail later, at the first save.
    if (rc = Statement(db, "INSERT INTO records (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO NOTHING")
                 .PrepareResult();
        rc != SQLITE_OK) {
        return fail(rc, ErrorText(db, rc));
    }
    // Only now that the file is known to be ours: switching the journal mode rewrites its header.
    std::string mode;
    if ((rc = Run(db, "PRAGMA journal_mode=WAL", &mode)) != SQLITE_OK) {
        return fail(rc, ErrorText(db, rc));
    }
    if (mode != "wal") {
        return fail(SQLITE_READONLY, fmt::format("cannot switch to WAL (journal mode {})", mode));
    }
    // FULL waited for the disk at every save, up to 18 ms on the frame that saved.
    if ((rc = Run(db, "PRAGMA synchronous=NORMAL")) != SQLITE_OK) {
        return fail(rc, ErrorText(db, rc));
    }
    *out = db;
    return OpenResult::Ok;
}

}  // namespace

SaveStore::SaveStore(const std::filesystem::path& directory) : path_(directory / FILE_NAME) {
    if (!Open()) {
        spdlog::error("save store: unavailable, settings will not be kept ({})", path_.string());
    }
}

SaveStore::~SaveStore() {
    Close();
}

std::filesystem::path SaveStore::DefaultDirectory(std::string_view application, const char* directoryEnv) {
    if (const char* dir = std::getenv(directoryEnv); dir && *dir) {
        return dir;
    }
    if (const char* xdg = std::getenv("XDG_DATA_HOME");
        xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
        return std::filesystem::path(xdg) / application;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / application;
}

bool SaveStore::Open() {
    std::string why;
    OpenResult result = TryOpen(path_, &db_, why);
    if (result == OpenResult::Damaged && MoveAside(why)) {
        result = TryOpen(path_, &db_, why);
    }
    if (result != OpenResult::Ok) {
        spdlog::error("save store: cannot open {}: {}", path_.string(), why);
        db_ = nullptr;
        return false;
    }
    return true;
}

void SaveStore::Close() {
    sqlite3_close(db_);
    db_ = nullptr;
}

std::filesystem::path SaveStore::DamagedName(std::string_view suffix) const {
    const std::string stamp = fmt::format("{:%Y%m%d-%H%M%S}", fmt::gmtime(std::time(nullptr)));
    std::filesystem::path target;
    std::error_code ec;
    for (int n = 1;; ++n) {
        target = path_;
        target += n == 1 ? fmt::format(".damaged-{}{}", stamp, suffix)
                         : fmt::format(".damaged-{}-{}{}", stamp, n, suffix);
        if (!std::filesystem::exists(target, ec)) {
            return target;
        }
    }
}

bool SaveStore::MoveAside(std::string_view reason) {
    Close();
    const std::filesystem::path target = DamagedName("");
    std::error_code ec;
    std::filesystem::rename(path_, target, ec);
    if (ec) {
        spdlog::error("save store: {} is damaged ({}) and cannot be moved aside: {}", path_.string(), reason,
                      ec.message());
        return false;
    }
    for (const char* companion : {"-wal", "-shm"}) {
        auto from = path_, to = target;
        from += companion;
        to += companion;
        if (std::filesystem::exists(from, ec)) {
            std::filesystem::rename(from, to, ec);
        }
    }
    spdlog::error("save store: {} is damaged ({}); moved to {}, starting from defaults", path_.string(),
                  reason, target.string());
    if (afterWrite_) {
        afterWrite_();
    }
    return true;
}

bool SaveStore::Save(std::string_view key, const nlohmann::ordered_json& value) {
    if (!db_) {
        spdlog::error("save store: cannot save \"{}\": store unavailable", key);
        return false;
    }
    // Replace invalid UTF-8 (a name typed by the player) rather than failing the whole save.
    const std::string text = value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
    if (Run(db_, "BEGIN IMMEDIATE") != SQLITE_OK) {
        spdlog::error("save store: cannot save \"{}\": {}", key, sqlite3_errmsg(db_));
        return false;
    }
    Statement st(db_,
                 "INSERT INTO records (key, value) VALUES (?1, ?2) ON CONFLICT (key) DO UPDATE SET value = "
                 "excluded.value");
    int rc = st.PrepareResult();
    if (st.Ok()) {
        st.Bind(1, key);
        st.Bind(2, text);
        rc = st.Step();
    }
    if ((rc == SQLITE_DONE || rc == SQLITE_OK) && (rc = Run(db_, "COMMIT")) == SQLITE_OK) {
        if (afterWrite_) {
            afterWrite_();
        }
        return true;
    }
    spdlog::error("save store: cannot save \"{}\": {}", key, ErrorText(db_, rc));
    Run(db_, "ROLLBACK");
    return false;
}

bool SaveStore::HasKey(std::string_view key) const {
    if (!db_) {
        return false;
    }
    Statement st(db_, "SELECT 1 FROM records WHERE key = ?1");
    if (!st.Ok()) {
        return false;
    }
    st.Bind(1, key);
    return st.Step() == SQLITE_ROW;
}

std::optional<std::string> SaveStore::ReadText(std::string_view key, int& rc) {
    Statement st(db_, "SELECT value FROM records WHERE key = ?1");
    rc = st.PrepareResult();
    if (st.Ok()) {
        st.Bind(1, key);
        rc = st.Step();
    }
    if (rc != SQLITE_ROW) {
        return std::nullopt;
    }
    rc = SQLITE_OK;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.Get(), 0));
    if (sqlite3_column_type(st.Get(), 0) != SQLITE_TEXT || text == nullptr) {
        rc = SQLITE_MISMATCH;
        return std::nullopt;
    }
    return std::string(text, static_cast<size_t>(sqlite3_column_bytes(st.Get(), 0)));
}

std::optional<nlohmann::ordered_json> SaveStore::Load(std::string_view key) {
    if (!db_) {
        return std::nullopt;
    }
    std::string damage;
    int rc = SQLITE_OK;
    const std::optional<std::string> text = ReadText(key, rc);
    if (text) {
        if (NestingDepth(*text) > MAX_DEPTH) {
            damage = fmt::format("record \"{}\" is nested deeper than {} levels", key, MAX_DEPTH);
        } else if (auto parsed = nlohmann::ordered_json::parse(*text, nullptr, false);
                   !parsed.is_discarded()) {
            return parsed;
        } else {
            damage = fmt::format("record \"{}\" is not valid JSON", key);
        }
    } else if (rc == SQLITE_DONE) {
        return std::nullopt;
    } else if (rc == SQLITE_MISMATCH) {
        damage = fmt::format("record \"{}\" is not a text", key);
    } else if (MeansDamaged(rc)) {
        damage = ErrorText(db_, rc);
    } else {
        spdlog::error("save store: cannot load \"{}\": {}", key, ErrorText(db_, rc));
        return std::nullopt;
    }
    if (MoveAside(damage)) {
        Open();
    }
    return std::nullopt;
}

bool SaveStore::KeepCopy(std::string_view key, std::string_view reason) {
    if (!db_) {
        return false;
    }
    int rc = SQLITE_OK;
    const std::optional<std::string> text = ReadText(key, rc);
    if (!text) {
        return rc == SQLITE_DONE;
    }
    // Only letters and digits of the key reach the file name.
    std::string safeKey;
    for (char c : key) {
        safeKey += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    }
    const std::filesystem::path target = DamagedName(fmt::format("-{}.json", safeKey));
    if (!WriteDurably(target, *text)) {
        spdlog::error("save store: cannot keep a copy of \"{}\" ({}) in {}", key, reason, target.string());
        return false;
    }
    spdlog::warn("save store: record \"{}\" was not read whole ({}); its stored text is kept in {}", key,
                 reason, target.string());
    return true;
}

}  // namespace engine
