/*
 * Turns an area into its one-line descriptor and back, and derives its JSON form and hash. Writing
 * and hashing visit the variant, so a new kind without a handler there does not compile; reading
 * compares kind names by hand in fromArguments, where a kind without a branch reads as none. The
 * names in descriptor and fromArguments must stay equal for a stored area to read back.
 */
#include "QuorvelCore/HomeArea.h"

#include "Base/CaseNames.h"

#include "Base/Hashing.h"
#include "Base/Json.h"
#include "QuorvelCore/DecimalText.h"

#include <functional>
#include <vector>

namespace quorvel {

namespace {

// Gathers several lambdas into one object with all their call operators, so std::visit picks the
// one for the held type. The guide below deduces the template arguments from the lambdas.
template <class... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Splits at `separator`, dropping empty pieces.
std::vector<std::string_view> pieces(std::string_view text, char separator)
{
    // The pieces are views into the text, so they are valid only as long as its characters are.
    std::vector<std::string_view> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        // Without a further separator find gives npos, which min turns into the end of the text,
        // so the last piece is kept; start then passes the size and ends the loop. For "2,,1" the
        // pieces are "2" and "1".
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            result.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return result;
}

std::optional<std::int64_t> gridPosition(std::string_view text)
{
    const auto value = readInteger(text);
    // Position 0 is valid, and readInteger also takes a leading "+".
    if (!value || *value < 0)
        return std::nullopt;
    return *value;
}

std::optional<HomeArea> fromArguments(std::string_view kind, std::string_view arguments)
{
    // The arguments go on uncut, since HomeRect reads the whole list itself.
    if (kind == "rect") {
        const auto r = HomeRect::fromDescriptor(arguments);
        return r ? std::optional(HomeArea::rect(*r)) : std::nullopt;
    }
    const auto args = pieces(arguments, ',');
    // The count is of non-empty pieces. A wrong count, side or position falls through to the none
    // at the end.
    if (kind == "half" && args.size() == 1) {
        if (const auto side = HomeSide::fromRaw(args[0]))
            return HomeArea::half(*side);
    } else if (kind == "quarter" && args.size() == 2) {
        const auto half = HomeSide::fromRaw(args[0]);
        const auto part = HomeSide::fromRaw(args[1]);
        if (half && part)
            return HomeArea::quarter(*half, *part);
    } else if (kind == "column" && args.size() == 1) {
        if (const auto column = gridPosition(args[0]))
            return HomeArea::column(*column);
    } else if (kind == "cell" && args.size() == 2) {
        const auto column = gridPosition(args[0]);
        const auto row = gridPosition(args[1]);
        if (column && row)
            return HomeArea::cell(*column, *row);
    } else if (kind == "columnHalf" && args.size() == 2) {
        const auto column = gridPosition(args[0]);
        const auto part = HomeSide::fromRaw(args[1]);
        if (column && part)
            return HomeArea::columnHalf(*column, *part);
    }
    return std::nullopt;
}

} // namespace

std::optional<HomeSide> HomeSide::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<HomeSide>(raw);
}

std::optional<HomeRect> HomeArea::rect() const
{
    if (const auto* r = std::get_if<HomeRect>(&m_value))
        return *r;
    return std::nullopt;
}

std::string HomeArea::descriptor() const
{
    using std::to_string;
    // The raw name is a string_view, so it is copied into a string that "+" can join.
    const auto side = [](HomeSide s) { return std::string(s.raw()); };
    return std::visit(Overloaded {
                          [&](const Half& a) { return "half:" + side(a.side); },
                          [&](const Quarter& a) { return "quarter:" + side(a.half) + "," + side(a.part); },
                          [&](const Column& a) { return "column:" + to_string(a.column); },
                          [&](const Cell& a) { return "cell:" + to_string(a.column) + "," + to_string(a.row); },
                          [&](const ColumnHalf& a) { return "columnHalf:" + to_string(a.column) + "," + side(a.part); },
                          [&](const HomeRect& r) { return "rect:" + r.descriptor(); },
                      },
        m_value);
}

std::optional<HomeArea> HomeArea::fromDescriptor(std::string_view text)
{
    // The kind is the first non-empty run ended by ":"; everything after that
    // ":" (further colons included) is the arguments.
    const std::size_t kindStart = text.find_first_not_of(':');
    if (kindStart == std::string_view::npos)
        return std::nullopt;
    // For "half:first" kindStart is 0 and colon is 4, giving the kind "half" and the arguments
    // "first". Both "half" and "half:" give none, as no argument follows.
    const std::size_t colon = text.find(':', kindStart);
    if (colon == std::string_view::npos || colon + 1 == text.size())
        return std::nullopt;
    return fromArguments(text.substr(kindStart, colon - kindStart), text.substr(colon + 1));
}

base::json::Value HomeArea::encode() const
{
    return descriptor();
}

HomeArea HomeArea::decode(const base::json::Value& value)
{
    const std::string text = base::json::asString(value);
    const auto area = fromDescriptor(text);
    if (!area)
        throw base::json::DecodeError("unknown area " + text);
    return *area;
}

std::size_t hashValue(const HomeArea& a)
{
    using base::hashCombine;
    // Mixing in the index of the held kind lets areas of different kinds with matching numbers,
    // such as cell 1,0 and quarter second,first, hash differently.
    const std::size_t kind = a.value().index();
    return hashCombine(kind,
        std::visit(
            Overloaded {
                [](const HomeArea::Half& v) { return std::size_t(v.side); },
                [](const HomeArea::Quarter& v) { return hashCombine(v.half, v.part); },
                [](const HomeArea::Column& v) { return std::hash<std::int64_t> {}(v.column); },
                [](const HomeArea::Cell& v) {
                    return hashCombine(std::hash<std::int64_t> {}(v.column), std::hash<std::int64_t> {}(v.row));
                },
                [](const HomeArea::ColumnHalf& v) { return hashCombine(std::hash<std::int64_t> {}(v.column), v.part); },
                [](const HomeRect& r) { return hashValue(r); },
            },
            a.value()));
}

} // namespace quorvel
