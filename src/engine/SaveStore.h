// Key-value save: one SQLite file holding JSON records by key, for settings that must survive any
// moment the program stops. A damaged file is moved aside (never deleted) and the store starts empty.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

struct sqlite3;

namespace engine {

class SaveStore {
  public:
    static constexpr const char* FILE_NAME = "save.db";
    // Records nested deeper than this are damaged: nothing we save comes near it, and reading (or
    // copying) a deeper one recursively could exhaust the stack.
    static constexpr size_t MAX_DEPTH = 64;

    // Opens (creating if needed) FILE_NAME in `directory`. A file that is not a readable store is
    // moved aside and a fresh one is created; if no store can be opened at all, the store stays
    // unavailable: loads find nothing, saves fail.
    explicit SaveStore(const std::filesystem::path& directory);
    ~SaveStore();
    SaveStore(const SaveStore&) = delete;
    SaveStore& operator=(const SaveStore&) = delete;

    // The application's data folder: $<directoryEnv> if set, else $XDG_DATA_HOME/<application>, else
    // ~/.local/share/<application>.
    static std::filesystem::path DefaultDirectory(std::string_view application, const char* directoryEnv);

    // Stores `value` under `key` in one durable transaction, replacing any previous record. Members
    // are written in the order `value` holds them. Returns false (and logs) when the store is
    // unavailable or the write failed.
    bool Save(std::string_view key, const nlohmann::ordered_json& value);
    // True when a record is stored under `key` (it may still turn out damaged on Load).
    bool HasKey(std::string_view key) const;
    // The record under `key` with its members in their stored order, or none. A record that is not
    // valid JSON, or is nested deeper than MAX_DEPTH, moves the whole file aside (the store then starts
    // empty) and gives none.
    std::optional<nlohmann::ordered_json> Load(std::string_view key);
    // Writes the stored text of `key` into a file of its own beside the store
    // (FILE_NAME.damaged-<UTC time>-<key>.json), durably, before a record that could not be read
    // whole is replaced. True when the copy is on disk (or nothing is stored under `key`).
    bool KeepCopy(std::string_view key, std::string_view reason);

    // Called after every change that reached the files: a committed save, a damaged file moved aside.
    // The web build copies the files to the browser's persistent storage there.
    void SetAfterWrite(std::function<void()> afterWrite) { afterWrite_ = std::move(afterWrite); }

    bool IsAvailable() const { return db_ != nullptr; }
    const std::filesystem::path& FilePath() const { return path_; }

  private:
    bool Open();
    void Close();
    // Renames the file (and its WAL companions) with a timestamp suffix; false if that failed.
    bool MoveAside(std::string_view reason);
    // FILE_NAME.damaged-<UTC time><suffix> beside the store, numbered when that name is taken.
    std::filesystem::path DamagedName(std::string_view suffix) const;
    // The stored text of `key`: none when absent, an error code in `rc` when the read failed.
    std::optional<std::string> ReadText(std::string_view key, int& rc);

    std::filesystem::path path_;
    sqlite3* db_ = nullptr;
    std::function<void()> afterWrite_;
};

}  // namespace engine
