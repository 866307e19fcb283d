/*
 * Parses JSON text, reads typed values out of the tree and writes trees back as text. The readers
 * throw at the first mismatch and build on each other, `asRect` on `asPoint` on `asDouble`, so the
 * message comes from the innermost one that failed. The `parse` with a nesting limit first runs
 * `nestingDepth` over the raw text, then lets a `RepeatedKeyFinder` watch the parser, because a
 * repeated key can no longer be seen in the finished tree. Failures of `parse` and `writeWithin`
 * are returned, not thrown.
 */
#include "Base/Json.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace base::json {

const Value& asObject(const Value& v)
{
    if (!v.is_object())
        throw DecodeError("expected an object");
    return v;
}

// A null under the key counts as present and is returned, unlike in `optional`. The reference
// points into `object`, which must outlive it.
const Value& required(const Value& object, std::string_view key)
{
    const auto& o = asObject(object);
    const auto it = o.find(key);
    if (it == o.end())
        throw DecodeError("missing key \"" + std::string(key) + "\"");
    return *it;
}

// The pointer leads into `object`: it is valid while that value lives and is not changed.
const Value* optional(const Value& object, std::string_view key)
{
    const auto& o = asObject(object);
    const auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return nullptr;
    return &*it;
}

std::string asString(const Value& v)
{
    if (!v.is_string())
        throw DecodeError("expected a string");
    return v.get<std::string>();
}

double asDouble(const Value& v)
{
    if (!v.is_number())
        throw DecodeError("expected a number");
    // Integers are converted as well: 3 reads as 3.0, and one beyond 2^53 may be rounded.
    return v.get<double>();
}

bool asBool(const Value& v)
{
    if (!v.is_boolean())
        throw DecodeError("expected a boolean");
    return v.get<bool>();
}

const Value& asArray(const Value& v)
{
    if (!v.is_array())
        throw DecodeError("expected an array");
    return v;
}

Point asPoint(const Value& v)
{
    const auto& a = asArray(v);
    if (a.size() != 2)
        throw DecodeError("expected a pair of numbers");
    return Point { asDouble(a[0]), asDouble(a[1]) };
}

Rect asRect(const Value& v)
{
    const auto& a = asArray(v);
    if (a.size() != 2)
        throw DecodeError("expected a rectangle [[x, y], [width, height]]");
    // The size is read as a point too, its x being the width: [[1, 2], [30, 40]] becomes `Rect(1,
    // 2, 30, 40)`.
    const Point origin = asPoint(a[0]);
    const Point size = asPoint(a[1]);
    return Rect(origin.x, origin.y, size.x, size.y);
}

Date asDate(const Value& v)
{
    return Date(asDouble(v));
}

Value encode(Point p)
{
    return Value::array({ p.x, p.y });
}

Value encode(const Rect& r)
{
    return Value::array({ Value::array({ r.origin.x, r.origin.y }), Value::array({ r.size.width, r.size.height }) });
}

bool allFinite(const Value& v)
{
    // Integers, strings, booleans and null fall through to true, as they cannot hold NaN or
    // infinity. Iterating over an object gives its values, so one loop serves both containers.
    if (v.is_number_float())
        return std::isfinite(v.get<double>());
    if (v.is_array() || v.is_object()) {
        for (const auto& item : v)
            if (!allFinite(item))
                return false;
    }
    return true;
}

Result<Value> parse(std::string_view text)
{
    Value v = Value::parse(text, nullptr, /*allow_exceptions=*/false);
    if (v.is_discarded())
        return Error { "not valid JSON" };
    return v;
}

namespace {

// Finds the keys an object repeats while the parser reads the text. The parser
// reports each object and array as it opens and closes, and each key and
// scalar as it reads it; the path to where it reads is kept from that.
class RepeatedKeyFinder {
public:
    // Returns true for each event, since false would make the parser drop that value from the
    // result.
    bool seen(Value::parse_event_t event, const Value& parsed)
    {
        using Event = Value::parse_event_t;
        switch (event) {
        case Event::object_start:
            m_open.emplace_back().isObject = true;
            break;
        case Event::array_start:
            m_open.emplace_back();
            break;
        case Event::key:
            if (!m_open.empty()) {
                // The key is stored before the test, so that `pointer()` ends in it: in {"a": 1,
                // "a": 2} the second insert fails and "/a" is noted.
                Open& object = m_open.back();
                object.key = parsed.get<std::string>();
                if (!object.keys.insert(object.key).second)
                    found(pointer());
            }
            break;
        case Event::object_end:
        case Event::array_end:
            if (!m_open.empty())
                m_open.pop_back();
            // Once popped, the closed container counts as an element of the array around it. In
            // [[1], {"k": 1, "k": 2}] closing the inner array moves the outer index to 1, so the
            // repeat is noted as "/1/k".
            elementDone();
            break;
        case Event::value:
            elementDone();
            break;
        }
        return true;
    }

    // Moves the list out, so it is to be called once, after the parse.
    std::vector<std::string> take() { return std::move(m_repeated); }

private:
    struct Open {
        bool isObject = false;
        std::string key; // of an object: the key being read
        std::size_t index = 0; // of an array: the element being read
        std::set<std::string, std::less<>> keys; // of an object: the keys read
    };

    void elementDone()
    {
        // Values in an object are placed by key and need no count; a scalar at the top level finds
        // the stack empty.
        if (!m_open.empty() && !m_open.back().isObject)
            ++m_open.back().index;
    }

    // The JSON pointer to the value being read.
    std::string pointer() const
    {
        std::string path;
        for (const Open& open : m_open) {
            path += '/';
            if (!open.isObject) {
                path += std::to_string(open.index);
                continue;
            }
            // Escaped as JSON pointers require, or a slash within a key would read as a further
            // step: the key "a/b~c" gives "/a~1b~0c".
            for (const char c : open.key) {
                if (c == '~')
                    path += "~0";
                else if (c == '/')
                    path += "~1";
                else
                    path += c;
            }
        }
        return path;
    }

    void found(std::string path)
    {
        // A key that occurs three times is found twice with the same path; the search keeps one
        // entry and the order of finding.
        if (std::find(m_repeated.begin(), m_repeated.end(), path) == m_repeated.end())
            m_repeated.push_back(std::move(path));
    }

    std::vector<Open> m_open;
    std::vector<std::string> m_repeated;
};

} // namespace

Result<Parsed> parse(std::string_view text, std::size_t maxNesting, RepeatedKeys repeatedKeys)
{
    // Counted over the text: parsing first would already cost what the limit saves.
    if (nestingDepth(text) > maxNesting)
        return Error { "it nests deeper than " + std::to_string(maxNesting) + " levels" };
    RepeatedKeyFinder finder;
    // The finder is captured by reference because the parser takes the callback by value; a
    // captured copy would keep the keys it found to itself.
    Value value = Value::parse(
        text, [&finder](int, Value::parse_event_t event, Value& parsed) { return finder.seen(event, parsed); },
        /*allow_exceptions=*/false);
    if (value.is_discarded())
        return Error { "not valid JSON" };
    Parsed parsed { std::move(value), finder.take() };
    if (repeatedKeys == RepeatedKeys::refused && !parsed.repeatedKeys.empty())
        return Error { "it repeats the key \"" + parsed.repeatedKeys.front() + "\"" };
    return parsed;
}

// In [1, {"a": "[["}] the two opening brackets outside the string give 2; those inside it are
// skipped.
std::size_t nestingDepth(std::string_view text)
{
    std::size_t depth = 0;
    std::size_t deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
        case '"':
            inString = true;
            break;
        case '[':
        case '{':
            deepest = std::max(deepest, ++depth);
            break;
        case ']':
        case '}':
            // Surplus closing brackets must not take the unsigned depth below zero, where it would
            // wrap to a huge number. Such text is left for the parser to refuse.
            if (depth > 0)
                --depth;
            break;
        default:
            break;
        }
    }
    return deepest;
}

std::string write(const Value& v, Layout layout)
{
    if (layout == Layout::compact)
        return v.dump(-1, ' ', false, Value::error_handler_t::replace);
    return v.dump(2, ' ', false, Value::error_handler_t::replace) + "\n";
}

std::optional<std::string> writeWithin(const Value& v, std::uint64_t limit)
{
    // The order matters, as the first layout that fits is returned. The size is in bytes, includes
    // the final line break of the pretty layout, and may equal `limit`.
    for (const Layout layout : { Layout::pretty, Layout::compact }) {
        std::string text = write(v, layout);
        if (text.size() <= limit)
            return text;
    }
    return std::nullopt;
}

} // namespace base::json
