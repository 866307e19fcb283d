/*
 * Text and locale requests go through replaceable function objects, each with a fallback while it
 * is empty. formatList joins the two: it looks the key up first and then fills the found text in
 * the current locale.
 */
#include "Brantle/UI/Planner/OrganizeUIText.h"

#include "TolvaL10n/TolvaL10n.h"

namespace brantle::OrganizeUIText {

std::function<std::string(std::string_view)> lookup;
std::function<icu::Locale()> locale;
std::function<std::string()> noGridHelp;

void installProgramHooks()
{
    lookup = [](std::string_view key) { return tolva::TolvaL10n::string(key); };
    locale = [] { return tolva::TolvaL10n::locale(); };
    noGridHelp = [] {
        return tolva::TolvaL10n::string(
            "This display has no grid (Brantle gives displays none). Pick another size, or drag the area's edges.");
    };
}

std::string string(std::string_view key)
{
    return lookup ? lookup(key) : tolva::TolvaL10n::string(key);
}

icu::Locale currentLocale()
{
    // The fallback is ICU's default, which can differ from the locale TolvaL10n would give.
    return locale ? locale() : icu::Locale::getDefault();
}

std::string formatList(std::string_view key, std::span<const tolva::FormatArgument> arguments)
{
    return tolva::formatText(string(key), arguments, currentLocale());
}

} // namespace brantle::OrganizeUIText
