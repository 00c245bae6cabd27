// Localized string tables: assets/locales/<locale>/<table>.json files of key → text, the locale list
// in assets/locales/locales.json (the first is the default), lookups with "{0}" arguments through fmt
// and fallback to the default locale. Main thread only.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FormatArg.h"
#include "engine/FrameSystem.h"
#include "engine/NumberFormat.h"

namespace engine {

// Usable on its own or as the engine's one instance (engine.GetSystem<StringTables>(), then
// SetRoot and Initialize), so static helpers of the game can reach it through Engine::Current().
class StringTables : public EngineService {
  public:
    static constexpr const char* LOCALES_FILE = "locales.json";

    // `root` is the folder holding LOCALES_FILE and one folder per locale.
    explicit StringTables(std::filesystem::path root);
    // As an engine service: root "assets/locales" below the working directory until SetRoot.
    explicit StringTables(Engine&) : StringTables("assets/locales") {}
    // Takes effect at the next Initialize.
    void SetRoot(std::filesystem::path root) { root_ = std::move(root); }
    const std::filesystem::path& Root() const { return root_; }

    // Reads the locale list and every table of every listed locale; afterwards IsReady() is true
    // even when some file was missing or malformed (each problem is logged and that table left
    // out). Returns true when everything loaded cleanly. Calling it again reloads.
    bool Initialize();
    bool IsReady() const { return ready_; }

    // Locale codes in the listed order; the first is the default.
    const std::vector<std::string>& AvailableLocales() const { return locales_; }
    // The first listed locale, or "" when none was listed.
    std::string DefaultLocale() const;
    const std::string& SelectedLocale() const { return selected_; }
    // Selects one of AvailableLocales(); returns false and keeps the current one otherwise.
    bool SetSelectedLocale(std::string_view locale);

    // The entry `entry` of `table` in the selected locale, else in the default locale, with its
    // "{0}", "{1}"… filled from `arguments`. An entry missing everywhere logs an error and gives
    // `entry` back; a text whose placeholders do not fit the arguments logs and gives the raw text.
    std::string GetLocalizedString(std::string_view table, std::string_view entry,
                                   const std::vector<FormatArg>& arguments = {}) const;

    // Number style of the selected locale.
    NumberFormat CurrentNumberFormat() const { return NumberFormat::ForCulture(selected_); }

  private:
    using Table = std::map<std::string, std::string, std::less<>>;
    using Locale = std::map<std::string, Table, std::less<>>;

    const std::string* Find(std::string_view locale, std::string_view table, std::string_view entry) const;
    bool LoadLocale(const std::string& code);

    std::filesystem::path root_;
    bool ready_ = false;
    std::vector<std::string> locales_;
    std::string selected_;
    std::map<std::string, Locale, std::less<>> tables_;  // locale → table name → entries
};

}  // namespace engine
