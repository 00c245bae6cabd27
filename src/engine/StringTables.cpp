// StringTables: strict reading of the table files; a bad file is reported and left out so the
// game keeps running on the default locale.
#include "engine/StringTables.h"

#include <fstream>
#include <optional>
#include <system_error>

#include <fmt/args.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Locale codes name folders: letters, digits, '-' and '_' only, so a list entry cannot point
// anywhere else ("../x", "/etc").
bool IsLocaleCode(const std::string& code) {
    if (code.empty() || code.size() > 35) {
        return false;
    }
    for (char c : code) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

std::optional<nlohmann::json> ReadJsonFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        spdlog::error("string tables: cannot read {}", file.string());
        return std::nullopt;
    }
    // The last argument turns exceptions off, so a syntax error comes back as a discarded value,
    // tested next. The nullptr is the unused parser callback.
    auto json = nlohmann::json::parse(in, nullptr, false);
    if (json.is_discarded()) {
        spdlog::error("string tables: {} is not valid JSON", file.string());
        return std::nullopt;
    }
    return json;
}

}  // namespace

StringTables::StringTables(std::filesystem::path root) : root_(std::move(root)) {}

bool StringTables::Initialize() {
    // A reload starts from nothing, so pointers handed out earlier by Find dangle from here on.
    // selected_ is kept and checked again at the end.
    locales_.clear();
    tables_.clear();
    bool clean = true;
    const auto list = ReadJsonFile(root_ / LOCALES_FILE);
    if (!list || !list->is_array()) {
        if (list) {
            spdlog::error("string tables: {} must be an array of locale codes",
                          (root_ / LOCALES_FILE).string());
        }
        clean = false;
    } else {
        for (const auto& item : *list) {
            // The type test must come first: get<std::string>() throws on a number or an object. A
            // bad item is skipped and the remaining locales still load.
            if (!item.is_string() || !IsLocaleCode(item.get<std::string>())) {
                spdlog::error("string tables: {} lists an invalid locale code {}",
                              (root_ / LOCALES_FILE).string(), item.dump());
                clean = false;
                continue;
            }
            const auto code = item.get<std::string>();
            // LoadLocale adds a key to tables_ even when it fails, so this finds every code
            // already handled. A repeated code keeps its first position and is not loaded twice.
            if (tables_.contains(code)) {
                continue;
            }
            locales_.push_back(code);
            // LoadLocale stands left of && on purpose: with the operands swapped, one earlier
            // problem would short-circuit and leave the later locales unloaded.
            clean = LoadLocale(code) && clean;
        }
    }
    // A selection made before a reload survives if its locale is still listed; otherwise the first
    // listed one takes over.
    if (locales_.empty() || !tables_.contains(selected_)) {
        selected_ = DefaultLocale();
    }
    ready_ = true;
    return clean;
}

bool StringTables::LoadLocale(const std::string& code) {
    // The entry is made before the folder is looked at. A listed locale without a folder therefore
    // stays selectable, and its lookups fall through to the default locale.
    Locale& locale = tables_[code];
    const auto dir = root_ / code;
    std::error_code ec;
    // The error_code overload reports a missing folder through ec where the plain constructor
    // would throw.
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) {
        spdlog::error("string tables: no folder for locale \"{}\" ({})", code, dir.string());
        return false;
    }
    bool clean = true;
    for (const auto& file : it) {
        // Subfolders and files with other extensions are passed over without counting as a
        // problem.
        if (!file.is_regular_file(ec) || file.path().extension() != ".json") {
            continue;
        }
        const auto json = ReadJsonFile(file.path());
        if (!json) {
            clean = false;
            continue;
        }
        if (!json->is_object()) {
            spdlog::error("string tables: {} must be an object of key → text", file.path().string());
            clean = false;
            continue;
        }
        // Entries are gathered in a local table and moved into the locale only when all of them
        // are texts. One number among forty texts drops the whole file, never half of it.
        Table table;
        bool valid = true;
        for (const auto& [key, value] : json->items()) {
            if (!value.is_string()) {
                spdlog::error("string tables: {}: entry \"{}\" is not a text", file.path().string(), key);
                valid = false;
                break;
            }
            table.emplace(key, value.get<std::string>());
        }
        if (!valid) {
            clean = false;
            continue;
        }
        // The file name without its extension becomes the table name: "menu.json" is looked up as
        // "menu".
        locale[file.path().stem().string()] = std::move(table);
    }
    return clean;
}

std::string StringTables::DefaultLocale() const {
    return locales_.empty() ? std::string() : locales_.front();
}

bool StringTables::SetSelectedLocale(std::string_view locale) {
    for (const auto& code : locales_) {
        if (code == locale) {
            selected_ = code;
            return true;
        }
    }
    spdlog::error("string tables: locale \"{}\" is not available", locale);
    return false;
}

// Looks in one locale only and logs nothing, so the caller can try a second locale first. The
// result points into tables_ and holds until the next Initialize. The maps compare with
// std::less<>, which lets string_view keys be searched without building strings.
const std::string* StringTables::Find(std::string_view locale, std::string_view table,
                                      std::string_view entry) const {
    const auto l = tables_.find(locale);
    if (l == tables_.end()) {
        return nullptr;
    }
    const auto t = l->second.find(table);
    if (t == l->second.end()) {
        return nullptr;
    }
    const auto e = t->second.find(entry);
    return e == t->second.end() ? nullptr : &e->second;
}

std::string StringTables::GetLocalizedString(std::string_view table, std::string_view entry,
                                             const std::vector<FormatArg>& arguments) const {
    const std::string* text = Find(selected_, table, entry);
    if (!text) {
        // The fallback works per entry, so a partly translated table shows its own texts and
        // borrows just the missing ones.
        text = Find(DefaultLocale(), table, entry);
    }
    if (!text) {
        spdlog::error("string tables: no entry \"{}\" in table \"{}\" (locale \"{}\" or default)", entry,
                      table, selected_);
        return std::string(entry);
    }
    // The number and types of the arguments are known only at run time, hence a dynamic store.
    // Visiting each argument pushes its actual type, so format specifications such as "{0:.1f}"
    // apply to it.
    fmt::dynamic_format_arg_store<fmt::format_context> store;
    for (const auto& argument : arguments) {
        std::visit([&](const auto& v) { store.push_back(v); }, argument.Get());
    }
    try {
        // Translated texts are checked only here: "{1}" with a single argument throws
        // format_error. Surplus arguments are ignored by fmt and are no error.
        return fmt::vformat(*text, store);
    } catch (const fmt::format_error& e) {
        spdlog::error("string tables: entry \"{}\" of \"{}\" does not fit its arguments: {}", entry, table,
                      e.what());
        return *text;
    }
}

}  // namespace engine
