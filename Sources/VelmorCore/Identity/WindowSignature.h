#pragma once
// The identity of a window across launches of its application and of this
// program: bundle identifier, title and optional document path, with the
// scoring that tells how surely two signatures denote the same window. Texts
// compare as Unicode texts (canonically equivalent forms are equal). Pure values.

#include "Base/JsonValue.h"
#include "Base/Rect.h"
#include "Base/Result.h"

#include <cstddef>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace velmor {

struct WindowSignature {
    // The browser name (and whatever follows another dash) that a title loses
    // when normalised. ICU syntax.
    static constexpr std::string_view browserSuffix
        = R"(\s+[-\u2013\u2014]\s+(Google Chrome|Chromium|Brave|Microsoft Edge|Mozilla Firefox)(\s+[-\u2013\u2014]\s+.*)?$)";

    std::string bundleID;
    std::string title;
    std::optional<std::string> documentPath;

    WindowSignature() = default;
    WindowSignature(std::string bundleID, std::string title, std::optional<std::string> documentPath = std::nullopt)
        : bundleID(std::move(bundleID))
        , title(std::move(title))
        , documentPath(std::move(documentPath))
    {
    }

    // Bundle identifiers whose titles are cut down to their terminal core.
    static const std::set<std::string>& terminalApps();

    // The title without the parts that change while the window stays the same
    // (unread counters, browser name, unsaved marker, terminal process and
    // size), white space collapsed, lower-cased.
    static std::string normalize(std::string_view title, std::string_view bundleID);
    // A terminal title without its process name, size and decorations.
    static std::string terminalCore(std::string_view title);

    // Whether two windows of one application that share no title still match a little.
    enum class AppOnly { refused, allowed };

    // 120, 113 or 100 (same document), 60 or 40 (same raw or normalised title),
    // 10 (same application, only when allowed) or 0 (not the same window).
    // Scored as `MatchKey::score` of the two.
    int matchScore(const WindowSignature& other, AppOnly appOnly) const;

    // A signature with its normalised title computed once, for scoring many pairs.
    struct MatchKey;

    base::json::Value toJson() const;
    static base::Result<WindowSignature> fromJson(const base::json::Value& value);

    friend bool operator==(const WindowSignature& a, const WindowSignature& b);
};

// A signature with its normalised title computed once, for scoring many pairs.
// Read the fields, do not change them: the comparison forms are made once.
struct WindowSignature::MatchKey {
    WindowSignature signature;
    std::string normalizedTitle;

    explicit MatchKey(WindowSignature signature);

    // The one scoring rule of windows; see `WindowSignature::matchScore`.
    int score(const MatchKey& other, AppOnly appOnly) const;
    // 60, 40 or 0.
    int titleScore(const MatchKey& other) const;

private:
    // Composed (NFC) forms, so that a comparison is a plain byte comparison.
    std::string m_bundleNfc;
    std::string m_titleNfc;
    std::optional<std::string> m_pathNfc;
    std::string m_normalizedNfc;
};

std::size_t hashValue(const WindowSignature& signature);
std::ostream& operator<<(std::ostream& os, const WindowSignature& signature);

// A window remembered together with an optional place (top-left-origin points).
struct SavedWindow {
    WindowSignature signature;
    std::optional<base::Rect> frame;

    SavedWindow() = default;
    SavedWindow(WindowSignature signature, std::optional<base::Rect> frame)
        : signature(std::move(signature))
        , frame(frame)
    {
    }

    base::json::Value toJson() const;
    static base::Result<SavedWindow> fromJson(const base::json::Value& value);

    friend bool operator==(const SavedWindow&, const SavedWindow&) = default;
};

std::size_t hashValue(const SavedWindow& saved);
std::ostream& operator<<(std::ostream& os, const SavedWindow& saved);

} // namespace velmor

template <> struct std::hash<velmor::WindowSignature> {
    std::size_t operator()(const velmor::WindowSignature& s) const noexcept { return velmor::hashValue(s); }
};

template <> struct std::hash<velmor::SavedWindow> {
    std::size_t operator()(const velmor::SavedWindow& s) const noexcept { return velmor::hashValue(s); }
};
