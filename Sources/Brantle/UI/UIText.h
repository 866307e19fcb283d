#pragma once
// The views' texts as Qt strings: every visible text is looked up through
// TolvaL10n, its English text being the key.

#include "TolvaL10n/TolvaL10n.h"

#include <QString>

#include <string_view>

namespace brantle::UIText {

inline QString string(std::string_view key)
{
    return QString::fromStdString(tolva::TolvaL10n::string(key));
}

// A text shown as it stands (a name, an identifier).
inline QString verbatim(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

template <class... Args> QString format(std::string_view key, const Args&... arguments)
{
    return QString::fromStdString(tolva::TolvaL10n::format(key, arguments...));
}

} // namespace brantle::UIText
