#pragma once
// Every user-visible text is looked up here, its English text being the key and
// the fallback: `TolvaL10n::string("Settings...")`,
// `TolvaL10n::format("%lld windows", count)` (see Format.h for the placeholders).
//
// The translations lie in a resource folder, the base, that holds one
// "<code>.lproj" folder per language with a "Localizable.strings" table
// (StringsTable.h). The module cannot ask the platform where that is: the
// program hands it the candidate folders and the user's preferred languages
// once at start (`configure`); the first candidate that exists is the base.
// Without any base every lookup returns its key and the program goes on.
//
// A lookup takes the table of the base's language that best matches the
// user's languages, then the English table, then the key. An override language,
// when set, looks up its own folder only. Tables are read on first use and
// kept. Formatting uses `locale()`: the override language's locale, else the
// user's locale.
//
// Process-wide state, guarded by a lock; in this program the main thread uses it.

#include "TolvaL10n/Format.h"

#include <unicode/locid.h>

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolva {

class TolvaL10n {
public:
    static constexpr std::string_view folderExtension = ".lproj";
    static constexpr std::string_view tableName = "Localizable.strings";

    struct Configuration {
        // Where the base may lie, most specific first; need not exist.
        std::vector<std::filesystem::path> resourceFolders;
        // Language codes, most preferred first ("de-CH", "en").
        std::vector<std::string> preferredLanguages;
        // The user's locale for formatting ("de_CH"); none: ICU's default locale.
        std::optional<std::string> localeIdentifier;
    };

    // Chooses the base and forgets the tables read so far. Before the first
    // call there is no base.
    static void configure(Configuration configuration);

    static std::string string(std::string_view key);
    template <class... Args> static std::string format(std::string_view key, const Args&... arguments)
    {
        const FormatArgument list[] = { FormatArgument(arguments)..., FormatArgument("") };
        return formatList(key, std::span<const FormatArgument>(list, sizeof...(Args)));
    }
    static std::string formatList(std::string_view key, std::span<const FormatArgument> arguments);

    // The folder lookups use: the override language's folder when there is one,
    // else the base; none without a base.
    static std::optional<std::filesystem::path> bundle();
    static std::optional<std::filesystem::path> base();
    static icu::Locale locale();
    // The override language; else the base's language that best matches the
    // user's languages (a folder name without ".lproj"); else "en".
    static std::string language();
    static bool isRightToLeft();

    static std::optional<std::string> overrideLanguage();
    // Takes effect at the next lookup; none goes back to the user's languages.
    static void setOverrideLanguage(std::optional<std::string> code);

    // The base's folder for one language code, trying the names of
    // `folderCandidates` in order; none when none of them exists.
    static std::optional<std::filesystem::path> languageBundle(std::string_view code);
    // "pt-BR" gives "pt-BR", "pt-br", "pt_BR".
    static std::array<std::string, 3> folderCandidates(std::string_view code);

    // The languages the program is translated into, in the settings' order.
    static const std::vector<std::string>& languages();

    // The first of `available` (language folder names) that serves the
    // earliest of `preferred`: the same code (case and "-"/"_" aside), else the
    // code with its last parts dropped ("de-CH" takes "de"), else the same
    // language in another region or script ("pt-PT" takes "pt-BR").
    static std::optional<std::string> preferredLocalization(
        const std::vector<std::string>& available, const std::vector<std::string>& preferred);
};

} // namespace tolva
