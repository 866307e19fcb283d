/*
 * Answers text, language and locale queries from one process-wide state behind one mutex.
 * configure chooses the resource folder and the language, setOverrideLanguage can put another
 * language in front, and lookUp then searches the tables, which tableIn loads on first use. The
 * mutex is not recursive: the helpers that take a State expect the caller to hold it, and public
 * functions built on other public functions must not hold it when calling them.
 */
#include "TolvaL10n/TolvaL10n.h"

#include "TolvaL10n/StringsTable.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <mutex>

namespace tolva {

namespace fs = std::filesystem;

namespace {

struct State {
    std::optional<fs::path> base;
    // The base's language folder codes, sorted.
    std::vector<std::string> localizations;
    // A code from localizations, spelled as its folder is; empty when no wanted language matched.
    std::optional<std::string> preferred;
    std::optional<std::string> localeIdentifier;
    std::optional<std::string> overrideLanguage;
    // Empty while overrideLanguage is set when that language has no folder; lookups then return
    // the key.
    std::optional<fs::path> overrideBundle;
    // Tables by language folder; an unreadable table is kept as an empty one.
    std::map<fs::path, StringsTable> tables;
};

// A local static is created on first use, so lookups also work during the initialization of other
// globals.
std::mutex& lock()
{
    static std::mutex mutex;
    return mutex;
}

State& state()
{
    static State s;
    return s;
}

// The error_code overload makes a missing or inaccessible path count as no folder instead of
// throwing.
bool isFolder(const fs::path& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::vector<std::string> localizationsIn(const fs::path& base)
{
    std::vector<std::string> codes;
    std::error_code ec;
    // increment reports errors through ec, where ++ would throw; a failure ends the loop with the
    // codes found so far.
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& entry = it->path();
        if (entry.extension() == TolvaL10n::folderExtension && isFolder(entry))
            codes.push_back(entry.stem().string());
    }
    // Directory order is unspecified. Sorting makes the choice among several regional variants
    // repeatable.
    std::sort(codes.begin(), codes.end());
    return codes;
}

// Lower case, "_" as "-".
std::string normalized(std::string_view code)
{
    std::string out(code);
    for (char& c : out)
        c = c == '_' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// "zh-hans" gives "zh"; without a hyphen find returns npos and the whole code is kept.
std::string primaryLanguage(const std::string& normalizedCode)
{
    return normalizedCode.substr(0, normalizedCode.find('-'));
}

// The reference points into the map, whose elements stay in place when others are added, but
// configure clears it, so use it only under the lock. A failed read is cached too and is not tried
// again until configure runs.
const StringsTable& tableIn(State& s, const fs::path& folder)
{
    auto it = s.tables.find(folder);
    if (it == s.tables.end()) {
        auto table = StringsTable::read(folder / TolvaL10n::tableName);
        it = s.tables.emplace(folder, table ? std::move(table).value() : StringsTable()).first;
    }
    return it->second;
}

std::optional<fs::path> languageBundleIn(const State& s, std::string_view code)
{
    if (!s.base)
        return std::nullopt;
    for (const std::string& name : TolvaL10n::folderCandidates(code)) {
        const fs::path folder = *s.base / (name + std::string(TolvaL10n::folderExtension));
        if (isFolder(folder))
            return folder;
    }
    return std::nullopt;
}

// With an override, only that language is searched and a missing text gives the key, without
// falling back to English. Otherwise the preferred language is tried, then English, then the key
// itself is returned.
std::string lookUp(State& s, std::string_view key)
{
    if (s.overrideLanguage) {
        if (s.overrideBundle) {
            if (auto value = tableIn(s, *s.overrideBundle).value(key))
                return *value;
        }
        return std::string(key);
    }
    if (!s.base)
        return std::string(key);
    std::vector<std::string> chain;
    if (s.preferred)
        chain.push_back(*s.preferred);
    // Keeps English from being searched twice.
    if (!s.preferred || *s.preferred != "en")
        chain.push_back("en");
    for (const std::string& code : chain) {
        const fs::path folder = *s.base / (code + std::string(TolvaL10n::folderExtension));
        if (!isFolder(folder))
            continue;
        if (auto value = tableIn(s, folder).value(key))
            return *value;
    }
    return std::string(key);
}

std::string languageOf(const State& s)
{
    return s.overrideLanguage.value_or(s.preferred.value_or("en"));
}

} // namespace

// The steps depend on each other: the base folder decides which localizations exist, and these
// decide the preferred one. An override set earlier survives, but its folder is looked up again
// under the new base.
void TolvaL10n::configure(Configuration configuration)
{
    const std::lock_guard guard(lock());
    State& s = state();
    s.base.reset();
    for (const fs::path& folder : configuration.resourceFolders) {
        if (isFolder(folder)) {
            s.base = folder;
            break;
        }
    }
    s.localizations = s.base ? localizationsIn(*s.base) : std::vector<std::string> {};
    s.preferred = preferredLocalization(s.localizations, configuration.preferredLanguages);
    s.localeIdentifier = std::move(configuration.localeIdentifier);
    // Drops cached tables so that files are read afresh after a reconfiguration.
    s.tables.clear();
    s.overrideBundle = s.overrideLanguage ? languageBundleIn(s, *s.overrideLanguage) : std::nullopt;
}

std::string TolvaL10n::string(std::string_view key)
{
    const std::lock_guard guard(lock());
    return lookUp(state(), key);
}

// string and locale each take the lock themselves; holding it here would deadlock.
std::string TolvaL10n::formatList(std::string_view key, std::span<const FormatArgument> arguments)
{
    const std::string format = string(key);
    return formatText(format, arguments, locale());
}

// An override without a folder of its own gives the base folder.
std::optional<fs::path> TolvaL10n::bundle()
{
    const std::lock_guard guard(lock());
    const State& s = state();
    return s.overrideBundle ? s.overrideBundle : s.base;
}

std::optional<fs::path> TolvaL10n::base()
{
    const std::lock_guard guard(lock());
    return state().base;
}

// The override wins over the configured identifier, and ICU's default comes last. Without an
// override, number formats can therefore follow a different language than the texts.
icu::Locale TolvaL10n::locale()
{
    const std::lock_guard guard(lock());
    const State& s = state();
    if (s.overrideLanguage)
        return icu::Locale(s.overrideLanguage->c_str());
    if (s.localeIdentifier)
        return icu::Locale(s.localeIdentifier->c_str());
    return icu::Locale::getDefault();
}

std::string TolvaL10n::language()
{
    const std::lock_guard guard(lock());
    return languageOf(state());
}

bool TolvaL10n::isRightToLeft()
{
    return icu::Locale(language().c_str()).isRightToLeft();
}

std::optional<std::string> TolvaL10n::overrideLanguage()
{
    const std::lock_guard guard(lock());
    return state().overrideLanguage;
}

// Cached tables stay, being keyed by folder, so switching back to a language does not read its
// file again.
void TolvaL10n::setOverrideLanguage(std::optional<std::string> code)
{
    const std::lock_guard guard(lock());
    State& s = state();
    s.overrideLanguage = std::move(code);
    s.overrideBundle = s.overrideLanguage ? languageBundleIn(s, *s.overrideLanguage) : std::nullopt;
}

std::optional<fs::path> TolvaL10n::languageBundle(std::string_view code)
{
    const std::lock_guard guard(lock());
    return languageBundleIn(state(), code);
}

// Spellings to try in order: "pt-BR" gives "pt-BR", "pt-br" and "pt_BR". For a code like "en" all
// three are equal, which only repeats a test.
std::array<std::string, 3> TolvaL10n::folderCandidates(std::string_view code)
{
    std::string lower(code);
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string underscored(code);
    std::replace(underscored.begin(), underscored.end(), '-', '_');
    return { std::string(code), lower, underscored };
}

const std::vector<std::string>& TolvaL10n::languages()
{
    static const std::vector<std::string> codes { "en", "es", "fr", "de", "it", "pt-BR", "pl", "ru", "tr", "ar", "hi",
        "zh-Hans", "zh-Hant", "ja", "ko", "vi", "th", "id" };
    return codes;
}

// Returns the available code in its own spelling, since it names a folder. Each wanted language is
// tried with all its fallbacks before the next one. It touches no shared state, so configure can
// call it under the lock.
std::optional<std::string> TolvaL10n::preferredLocalization(
    const std::vector<std::string>& available, const std::vector<std::string>& preferred)
{
    const auto find = [&](const auto& matches) -> std::optional<std::string> {
        for (const std::string& code : available) {
            if (matches(normalized(code)))
                return code;
        }
        return std::nullopt;
    };
    for (const std::string& wanted : preferred) {
        std::string code = normalized(wanted);
        if (code.empty())
            continue;
        for (;;) {
            if (auto match = find([&](const std::string& c) { return c == code; }))
                return match;
            // Shortens the code from the right until something matches: "de-AT" is tried as
            // "de-at", then as "de".
            const std::size_t cut = code.rfind('-');
            if (cut == std::string::npos)
                break;
            code.erase(cut);
        }
        // Here code is down to the bare language, and any regional variant will do: "pt-PT" finds
        // "pt-BR" when neither "pt-PT" nor "pt" is available. The first in the list's order wins.
        if (auto match = find([&](const std::string& c) { return primaryLanguage(c) == code; }))
            return match;
    }
    return std::nullopt;
}

} // namespace tolva
