/*
 * Turns stage colours, application rules and stages into JSON or text and back, and fills in a
 * colour or icon where none is given. Stage::fromJson settles the colour itself but passes a
 * missing or blank symbol on as empty; the constructor then asks StageSymbols::suggested, which
 * scans the keyword table first and the curated list second. StageColor works by case number: the
 * name table and the counts in next are indexed by it, so the table has to follow the enum. The
 * functions share nothing but constant tables.
 */
#include "VelmorCore/Stages/Stage.h"

#include "Base/CaseNames.h"
#include "Base/Json.h"
#include "Base/Text.h"

#include <algorithm>

namespace velmor {

namespace json = base::json;

namespace {

// In case order.
constexpr std::array<std::string_view, 10> colorNames { "blue", "purple", "pink", "red", "orange", "yellow", "green",
    "mint", "teal", "graphite" };

} // namespace

std::optional<StageColor> StageColor::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<StageColor>(raw);
}

std::string_view StageColor::raw() const
{
    // The case number is the index, blue being 0 and graphite 9, so a new case needs its name at
    // the same place in the table.
    return colorNames[m_case];
}

std::string StageColor::displayName() const
{
    std::string name(raw());
    // Plain ASCII arithmetic: it holds because each name in the table is non-empty and starts with
    // a lower-case letter.
    name[0] = static_cast<char>(name[0] - 'a' + 'A');
    return name;
}

StageColor StageColor::next(const std::vector<StageColor>& used)
{
    // One counter per case, all starting at zero, so a colour nobody uses beats any used one.
    std::array<std::size_t, allCases.size()> counts {};
    for (StageColor c : used)
        ++counts[c.value()];
    StageColor best = blue;
    // The strict comparison keeps the earlier case on a tie. With blue, blue and purple in use the
    // counts are 2, 1, 0, 0 and so on: purple replaces blue, pink replaces purple, and red, also
    // 0, does not replace pink. With nothing in use the result is blue.
    for (StageColor c : allCases) {
        if (counts[c.value()] < counts[best.value()])
            best = c;
    }
    return best;
}

const std::array<std::string_view, 24> StageSymbols::curated { "briefcase", "hammer", "paintbrush", "envelope",
    "message", "globe", "music.note", "film", "book", "graduationcap", "cart", "chart.bar", "terminal",
    "chevron.left.forwardslash.chevron.right", "gamecontroller", "house", "heart", "leaf", "bolt", "star", "flag",
    "person.2", "airplane", "camera" };

const std::vector<StageSymbols::Keyword>& StageSymbols::keywords()
{
    // Built once, at the first call. The rules hold views of string literals, which live as long
    // as the program, so a word or symbol made at run time must not be put here.
    static const std::vector<Keyword> rules {
        { { "mail", "inbox" }, "envelope" },
        { { "comm", "chat", "slack", "message", "talk", "social" }, "message" },
        { { "browse", "web", "research", "news", "internet" }, "globe" },
        { { "code", "dev", "program", "xcode", "app" }, "chevron.left.forwardslash.chevron.right" },
        { { "terminal", "shell", "ops", "server" }, "terminal" },
        { { "design", "art", "draw", "paint", "sketch" }, "paintbrush" },
        { { "music", "audio", "podcast", "sound" }, "music.note" },
        { { "video", "film", "movie" }, "film" },
        { { "photo", "camera", "picture" }, "camera" },
        { { "read", "book", "notes", "writ", "docs" }, "book" },
        { { "school", "study", "learn", "class", "course" }, "graduationcap" },
        { { "shop", "store", "buy" }, "cart" },
        { { "financ", "money", "stock", "trad", "invest", "budget", "chart", "data" }, "chart.bar" },
        { { "game", "play" }, "gamecontroller" },
        { { "home", "personal", "family" }, "house" },
        { { "meet", "team", "people", "call" }, "person.2" },
        { { "travel", "trip", "flight" }, "airplane" },
        { { "work", "office", "job", "client" }, "briefcase" },
        { { "fix", "tool", "admin", "setup" }, "hammer" },
        { { "health", "fitness", "love" }, "heart" },
        { { "focus", "deep", "urgent" }, "bolt" },
        { { "plan", "goal", "project" }, "flag" },
    };
    return rules;
}

std::string StageSymbols::suggested(std::string_view name, const std::vector<std::string>& avoiding)
{
    const std::string lower = base::text::lowercased(name);
    // Words match anywhere inside the name, so the order of the rules decides between several
    // hits. "Homework" contains both "home" and "work" and gets "house", because that rule stands
    // before the one for "briefcase"; "Workshop" gets "cart" through "shop". Moving a rule changes
    // the icons suggested for such names.
    for (const Keyword& rule : keywords()) {
        for (std::string_view word : rule.words) {
            if (lower.find(word) != std::string::npos)
                return std::string(rule.symbol);
        }
    }
    for (std::string_view symbol : curated) {
        const bool avoided = std::any_of(avoiding.begin(), avoiding.end(),
            [&](const std::string& other) { return base::text::canonicallyEqual(other, symbol); });
        if (!avoided)
            return std::string(symbol);
    }
    // Reached only when `avoiding` covers the whole curated list. The fallback is itself a curated
    // symbol, so the result then repeats one in use.
    return std::string(fallback);
}

json::Value AppRule::toJson() const
{
    return json::Value { { "bundleID", bundleID }, { "stageID", stageID.toJson() } };
}

base::Result<AppRule> AppRule::fromJson(const json::Value& value)
{
    return json::decode([&] {
        return AppRule { json::asString(json::required(value, "bundleID")), asUuid(json::required(value, "stageID")) };
    });
}

std::ostream& operator<<(std::ostream& os, const AppRule& rule)
{
    return os << "AppRule(" << rule.bundleID << " -> " << rule.stageID << ")";
}

// The symbol is suggested from `this->name`, the member, because the parameter `name` has already
// been moved from by then. Members are initialised in the order of their declaration, so `name`
// must stay declared before `symbol`. Nothing is avoided here: a name without a keyword gets the
// first curated symbol, "briefcase".
Stage::Stage(Uuid id, std::string name, std::optional<std::string> layoutID, std::vector<SavedWindow> savedWindows,
    StageColor color, std::optional<std::string> symbol, std::optional<std::string> wallpaper)
    : id(id)
    , name(std::move(name))
    , layoutID(std::move(layoutID))
    , savedWindows(std::move(savedWindows))
    , color(color)
    , symbol(symbol ? std::move(*symbol) : StageSymbols::suggested(this->name, {}))
    , wallpaper(std::move(wallpaper))
{
}

json::Value Stage::toJson() const
{
    json::Value windows = json::Value::array();
    for (const SavedWindow& saved : savedWindows)
        windows.push_back(saved.toJson());
    json::Value v { { "id", id.toJson() }, { "name", name }, { "savedWindows", std::move(windows) },
        { "color", color.raw() }, { "symbol", symbol } };
    // An absent optional leaves its key out instead of writing a null.
    if (layoutID)
        v["layoutID"] = *layoutID;
    if (wallpaper)
        v["wallpaper"] = *wallpaper;
    return v;
}

base::Result<Stage> Stage::fromJson(const json::Value& value, std::size_t position)
{
    return json::decode([&] {
        const Uuid id = asUuid(json::required(value, "id"));
        std::string name = json::asString(json::required(value, "name"));
        std::optional<std::string> layoutID = base::json::optionalString(value, "layoutID");
        std::vector<SavedWindow> windows;
        for (const json::Value& item : json::asArray(json::required(value, "savedWindows")))
            windows.push_back(base::json::nested(SavedWindow::fromJson(item), "savedWindows"));

        // The remainder keeps any position inside the palette: position 12 of a list gives 12 % 10
        // = 2, pink. This default stands only while the record has no colour; an unknown name
        // becomes blue, whatever the position.
        StageColor color = StageColor::allCases[position % StageColor::allCases.size()];
        if (const json::Value* raw = json::optional(value, "color"))
            color = StageColor::fromRaw(json::asString(*raw)).value_or(StageColor::blue);

        // Stays empty when the key is missing or nothing is left after trimming, which makes the
        // constructor suggest a symbol from the name. Passing an empty string instead would be
        // kept as the symbol.
        std::optional<std::string> symbol;
        if (auto stored = base::json::optionalString(value, "symbol")) {
            std::string trimmed = base::text::trimmed(*stored, base::text::Trim::whitespace);
            if (!trimmed.empty())
                symbol = std::move(trimmed);
        }
        return Stage(id, std::move(name), std::move(layoutID), std::move(windows), color, std::move(symbol),
            base::json::optionalString(value, "wallpaper"));
    });
}

std::ostream& operator<<(std::ostream& os, const Stage& stage)
{
    return os << "Stage(" << stage.id << " \"" << stage.name << "\" " << stage.color.raw() << " " << stage.symbol
              << ", " << stage.savedWindows.size() << " saved)";
}

} // namespace velmor
