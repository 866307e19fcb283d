/*
 * Reduces a window title to its stable part and scores how well two windows match on application,
 * document path and title. A match builds one MatchKey per side: its constructor runs normalize,
 * which strips counters, browser name, edited marker and terminal details in a fixed order, and
 * stores composed forms that score compares byte by byte. Equality and hashing skip that
 * normalising and work on the raw texts up to canonical equivalence. The JSON functions also carry
 * only raw fields, so normalised titles are recomputed after loading.
 */
#include "VelmorCore/Identity/WindowSignature.h"

#include "Base/Hashing.h"
#include "Base/Json.h"
#include "Base/Text.h"
#include "VelmorCore/Identity/BrowserSuffix.h"

#include <unicode/unistr.h>

#include <array>
#include <string_view>
#include <vector>

namespace velmor {

namespace text = base::text;
namespace json = base::json;
using icu::UnicodeString;

namespace {

const text::Regex& counterPattern()
{
    static const text::Regex pattern(R"(\(\d+\))");
    return pattern;
}

const text::Regex& sizePattern()
{
    // Anchored at both ends, so the whole part must be a size: "80x24" and " 80 × 24 " pass,
    // "80x24 vim" and "10000x24" do not.
    static const text::Regex pattern(R"(^\s*\d{1,4}\s*[x\u00D7]\s*\d{1,4}\s*$)");
    return pattern;
}

// Plain literals (no objects to construct before main); short enough that
// UnicodeString keeps them without allocating.
constexpr std::u16string_view emDashSeparator = u" \u2014 ";
constexpr std::u16string_view enDashSeparator = u" \u2013 ";
constexpr std::u16string_view commaSeparator = u", ";
constexpr std::u16string_view editedSuffix = u" \u2014 Edited";

UnicodeString unicode(std::u16string_view s)
{
    return UnicodeString(s.data(), static_cast<int32_t>(s.size()));
}

bool isTerminal(std::string_view bundleID)
{
    return WindowSignature::terminalApps().contains(text::nfc(bundleID));
}

bool isSize(std::u16string_view part)
{
    return sizePattern().find(text::aliasing(part));
}

// Skips whole code points up to the first letter or number, so "-zsh" gives "zsh"; a part with
// neither becomes empty. The index moves only after a character is rejected, which keeps the first
// accepted one, surrogate pair included.
std::u16string_view withoutLeadingDecoration(std::u16string_view part)
{
    const auto length = static_cast<int32_t>(part.size());
    int32_t i = 0;
    while (i < length) {
        int32_t next = i;
        UChar32 c;
        U16_NEXT(part.data(), next, length, c);
        if (text::isAlphabetic(static_cast<char32_t>(c)) || text::isNumeric(static_cast<char32_t>(c)))
            break;
        i = next;
    }
    return part.substr(static_cast<std::size_t>(i));
}

// Works on views of the title: a title can be long, and copying its parts is
// the costly part.
UnicodeString terminalCore(UnicodeString title)
{
    // Every part below points into the title's own buffer, so the title must stay unchanged until
    // the result is built.
    const std::u16string_view whole = text::units(title);
    std::vector<std::u16string_view> parts = text::split(whole, emDashSeparator);
    if (parts.size() == 1)
        parts = text::split(whole, enDashSeparator);
    // Commas are common in ordinary titles, so they separate parts only when a size follows the
    // last one: "src, vim, 80x24" splits in three, "notes, draft" stays whole.
    if (parts.size() == 1) {
        const std::size_t lastComma = whole.rfind(commaSeparator);
        if (lastComma != std::u16string_view::npos && isSize(whole.substr(lastComma + commaSeparator.size())))
            parts = text::split(whole, commaSeparator);
    }
    // "src — vim — 80x24" loses the size, then "vim", and leaves "src". "vim — 80x24" keeps "vim",
    // since the last remaining part is never popped. Without a trailing size nothing is popped.
    if (parts.size() > 1 && isSize(parts.back())) {
        parts.pop_back();
        // The process name stands before the size.
        if (parts.size() > 1)
            parts.pop_back();
    }
    std::vector<std::u16string_view> kept;
    for (std::u16string_view part : parts) {
        // A part containing this triangle is dropped whole, not trimmed.
        if (part.find(u'\u25C2') != std::u16string_view::npos)
            continue;
        if (const std::u16string_view core = withoutLeadingDecoration(part); !core.empty())
            kept.push_back(core);
    }
    // If no part survives, the full title is better than an empty one, which could not match
    // anything by title.
    if (kept.empty())
        return title;
    if (kept.size() == 1) {
        // One part: cut it out in place.
        const auto start = static_cast<int32_t>(kept.front().data() - whole.data());
        title.retainBetween(start, start + static_cast<int32_t>(kept.front().size()));
        return title;
    }
    // The em dash is used whichever separator was split on, so "a – b" and "a — b" end up with the
    // same core.
    return text::join(kept, emDashSeparator);
}

// The order matters. "Inbox (3) - Brave" first loses its counter, then the browser name with the
// spaces before it, and ends as "inbox". The edited marker is tested after the browser name
// because it may stand just before it. Lower-casing comes last, since the earlier steps look for
// capitals.
UnicodeString normalize(UnicodeString s, std::string_view bundleID)
{
    if (s.indexOf(u'(') >= 0)
        s = counterPattern().replaceAll(s);
    s = withoutBrowserSuffix(std::move(s));
    if (const UnicodeString edited = unicode(editedSuffix); s.endsWith(edited))
        s.truncate(s.length() - edited.length());
    if (isTerminal(bundleID))
        s = terminalCore(std::move(s));
    return text::lowercased(text::collapseWhitespace(s));
}

std::string normalizeUtf8(std::string_view title, std::string_view bundleID)
{
    return text::toUtf8(normalize(text::toUnicode(title), bundleID));
}

bool canonicallyEqual(const std::optional<std::string>& a, const std::optional<std::string>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    // Two absent values are equal, while an absent value differs from an empty string.
    return !a || text::canonicallyEqual(*a, *b);
}

std::optional<std::string> nfc(const std::optional<std::string>& s)
{
    return s ? std::optional<std::string>(text::nfc(*s)) : std::nullopt;
}

} // namespace

const std::set<std::string>& WindowSignature::terminalApps()
{
    static const std::set<std::string> apps { "com.apple.Terminal", "com.googlecode.iterm2" };
    return apps;
}

std::string WindowSignature::normalize(std::string_view title, std::string_view bundleID)
{
    return normalizeUtf8(title, bundleID);
}

std::string WindowSignature::terminalCore(std::string_view title)
{
    return text::toUtf8(velmor::terminalCore(text::toUnicode(title)));
}

int WindowSignature::matchScore(const WindowSignature& other, AppOnly appOnly) const
{
    // Windows of two applications never match: no need to normalise their titles.
    if (!text::canonicallyEqual(bundleID, other.bundleID))
        return 0;
    return MatchKey(*this).score(MatchKey(other), appOnly);
}

// Members initialise in declaration order: signature takes over the argument first, so the rest
// must read signature, not s, and normalizedTitle must be declared before its composed form.
WindowSignature::MatchKey::MatchKey(WindowSignature s)
    : signature(std::move(s))
    , normalizedTitle(WindowSignature::normalize(signature.title, signature.bundleID))
    , m_bundleNfc(text::nfc(signature.bundleID))
    , m_titleNfc(text::nfc(signature.title))
    , m_pathNfc(nfc(signature.documentPath))
    , m_normalizedNfc(text::nfc(normalizedTitle))
{
}

int WindowSignature::MatchKey::titleScore(const MatchKey& other) const
{
    // Empty titles never count as equal, so two untitled windows get no title score. Titles "(3)"
    // and "(4)" both normalise to nothing and score 0 as well.
    if (!m_titleNfc.empty() && m_titleNfc == other.m_titleNfc)
        return 60;
    if (!m_normalizedNfc.empty() && m_normalizedNfc == other.m_normalizedNfc)
        return 40;
    return 0;
}

int WindowSignature::MatchKey::score(const MatchKey& other, AppOnly appOnly) const
{
    if (m_bundleNfc != other.m_bundleNfc)
        return 0;
    // When both sides have a path, it decides alone: different paths give 0 even with equal
    // titles. Equal paths add a third of the title score in integer division: 60 gives 120, 40
    // gives 113, 0 gives 100. With a path on one side only, the titles decide.
    if (m_pathNfc && other.m_pathNfc)
        return *m_pathNfc == *other.m_pathNfc ? 100 + titleScore(other) / 3 : 0;
    if (const int score = titleScore(other); score > 0)
        return score;
    return appOnly == AppOnly::allowed ? 10 : 0;
}

json::Value WindowSignature::toJson() const
{
    json::Value v = json::Value::object();
    v["bundleID"] = bundleID;
    v["title"] = title;
    if (documentPath)
        v["documentPath"] = *documentPath;
    return v;
}

base::Result<WindowSignature> WindowSignature::fromJson(const json::Value& value)
{
    return json::decode([&] {
        WindowSignature s(
            json::asString(json::required(value, "bundleID")), json::asString(json::required(value, "title")));
        if (const json::Value* path = json::optional(value, "documentPath"))
            s.documentPath = json::asString(*path);
        return s;
    });
}

// Stricter than matchScore: "Inbox (3)" and "Inbox (4)" are unequal here although they score 40.
bool operator==(const WindowSignature& a, const WindowSignature& b)
{
    return text::canonicallyEqual(a.bundleID, b.bundleID) && text::canonicallyEqual(a.title, b.title)
        && canonicallyEqual(a.documentPath, b.documentPath);
}

// Must stay in step with operator==: canonically equivalent texts have to hash alike, hence the
// canonical hashes instead of plain string ones.
std::size_t hashValue(const WindowSignature& s)
{
    std::size_t h = base::hashCombine(text::canonicalHash(s.bundleID), text::canonicalHash(s.title));
    h = base::hashCombine(h, s.documentPath.has_value());
    return s.documentPath ? base::hashCombine(h, text::canonicalHash(*s.documentPath)) : h;
}

std::ostream& operator<<(std::ostream& os, const WindowSignature& s)
{
    os << "{" << s.bundleID << ", \"" << s.title << "\"";
    if (s.documentPath)
        os << ", " << *s.documentPath;
    return os << "}";
}

json::Value SavedWindow::toJson() const
{
    json::Value v = json::Value::object();
    v["signature"] = signature.toJson();
    if (frame)
        v["frame"] = json::encode(*frame);
    return v;
}

base::Result<SavedWindow> SavedWindow::fromJson(const json::Value& value)
{
    return json::decode([&] {
        SavedWindow saved(
            json::nested(WindowSignature::fromJson(json::required(value, "signature")), "signature"), std::nullopt);
        // A missing frame is accepted and leaves the place unset, matching toJson, which omits the
        // key in that case.
        if (const json::Value* frame = json::optional(value, "frame"))
            saved.frame = json::asRect(*frame);
        return saved;
    });
}

std::size_t hashValue(const SavedWindow& saved)
{
    const std::size_t h = base::hashCombine(hashValue(saved.signature), saved.frame.has_value());
    return saved.frame ? base::hashCombine(h, base::hashValue(*saved.frame)) : h;
}

std::ostream& operator<<(std::ostream& os, const SavedWindow& saved)
{
    os << saved.signature;
    if (saved.frame)
        return os << " at " << *saved.frame;
    return os << " without frame";
}

} // namespace velmor
