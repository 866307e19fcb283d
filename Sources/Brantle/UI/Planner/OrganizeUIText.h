#pragma once
// The text hooks of the planner's views and `L`, the planner's formatting
// function. Every planner text goes through here with its English wording as
// the key. The three hooks are process-wide and absent until the program
// installs them at launch (the lookup and locale of TolvaL10n, the no-grid help
// text); until then lookups read the program's strings table directly and
// format in the default ICU locale. Main thread only; not locked.

#include "TolvaL10n/Format.h"

#include <unicode/locid.h>

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace brantle::OrganizeUIText {

// The shown text for an English text.
extern std::function<std::string(std::string_view)> lookup;
// The locale formats are filled in.
extern std::function<icu::Locale()> locale;
// The help of a grid chip on a display without a grid.
extern std::function<std::string()> noGridHelp;

// Installs the program's hooks, as its launch does first: lookups and the
// locale of TolvaL10n, and the long no-grid help from the strings table.
void installProgramHooks();

// `lookup` when installed, else the strings table's text (the key when it has none).
std::string string(std::string_view key);
// `locale` when installed, else the default locale.
icu::Locale currentLocale();

std::string formatList(std::string_view key, std::span<const tolva::FormatArgument> arguments);

} // namespace brantle::OrganizeUIText

namespace brantle {

// The looked-up format of `key` filled with `arguments` (positional
// placeholders allowed) in the planner's locale.
template <class... Args> std::string L(std::string_view key, const Args&... arguments)
{
    const tolva::FormatArgument list[] = { tolva::FormatArgument(arguments)..., tolva::FormatArgument("") };
    return OrganizeUIText::formatList(key, std::span<const tolva::FormatArgument>(list, sizeof...(Args)));
}

} // namespace brantle
