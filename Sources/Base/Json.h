#pragma once
// Strict JSON decoding and the shared encodings of the stored formats.
//
// Decoding is all or nothing: a missing required key or a value of the wrong
// type fails the whole decode. The readers below throw `DecodeError`; a decode
// function is written with them and run through `json::decode`, which turns the
// throw into a `Result` so nothing escapes the module. Unknown keys are ignored.
//
// Writing: objects keep their keys sorted (byte order), output is pretty-printed
// with two-space indents. A rectangle is [[x, y], [width, height]], a Date the
// number of seconds since 1 January 2001.

#include "Base/Date.h"
#include "Base/JsonValue.h"
#include "Base/Numbers.h"
#include "Base/Rect.h"
#include "Base/Result.h"

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base::json {

struct DecodeError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The value under `key`; throws when `object` is not an object or the key is missing.
const Value& required(const Value& object, std::string_view key);
// The value under `key`, or nullptr when the key is missing or its value is null.
// Throws when `object` is not an object.
const Value* optional(const Value& object, std::string_view key);

std::string asString(const Value& v);
double asDouble(const Value& v);
bool asBool(const Value& v);
const Value& asArray(const Value& v);
const Value& asObject(const Value& v);
Rect asRect(const Value& v);
Point asPoint(const Value& v);
Date asDate(const Value& v);

// An integer that fits Int. Accepts a whole-numbered floating-point value too
// (3.0 reads as 3); rejects fractions, other types and values out of range
// (-3 is not an unsigned number).
template <std::integral Int> Int asInteger(const Value& v)
{
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if constexpr (std::is_signed_v<Int>) {
                if (u > static_cast<std::uint64_t>(std::numeric_limits<Int>::max()))
                    throw DecodeError("integer out of range");
            } else {
                if (u > std::numeric_limits<Int>::max())
                    throw DecodeError("integer out of range");
            }
            return static_cast<Int>(u);
        }
        const auto s = v.get<std::int64_t>();
        if (!std::in_range<Int>(s))
            throw DecodeError("integer out of range");
        return static_cast<Int>(s);
    }
    if (v.is_number_float()) {
        const double d = v.get<double>();
        const auto i = toInteger<Int>(d);
        if (!i || static_cast<double>(*i) != d)
            throw DecodeError("expected an integer");
        return *i;
    }
    throw DecodeError("expected an integer");
}

Value encode(const Rect& r);
Value encode(Point p);
inline Value encode(Date d)
{
    return d.secondsSinceReference;
}

// The string under `key`; none when the key is missing or null; throws for
// another type.
inline std::optional<std::string> optionalString(const Value& object, std::string_view key)
{
    const Value* v = optional(object, key);
    return v ? std::optional(asString(*v)) : std::nullopt;
}

// The value of a nested decode; throws `DecodeError` naming `what` when it failed.
template <class T> T nested(Result<T> result, std::string_view what)
{
    if (!result)
        throw DecodeError(std::string(what) + ": " + result.error());
    return std::move(result).value();
}

// Runs a decode function written with the throwing readers above.
template <class F> auto decode(F&& f) -> Result<std::invoke_result_t<F>>
{
    try {
        return std::forward<F>(f)();
    } catch (const DecodeError& e) {
        return Error { e.what() };
    } catch (const nlohmann::json::exception& e) {
        return Error { e.what() };
    }
}

// True when every number in the tree is finite. JSON has no form for NaN or
// infinity (nlohmann writes them as null), so writers check before they write.
bool allFinite(const Value& v);

// Parses text; a syntax error is an error value.
Result<Value> parse(std::string_view text);

// What a reader of a stored file does with an object that names one key twice.
// The parser keeps the last value, which drops the first without a word: a
// record the program wrote never repeats a key, so there it is refused; in a
// file people edit by hand the last may be kept, but the reader says which.
enum class RepeatedKeys : std::uint8_t { refused, lastKept };

struct Parsed {
    Value value;
    // Each key that an object of the text names more than once, as a JSON
    // pointer to it ("/mode", "/homes/$data", "/list/0/key"), once each, in the
    // order met; the value holds the last. Empty when repeated keys are refused.
    std::vector<std::string> repeatedKeys;
};

// Parses the text of a stored file. Refuses, before parsing, a text nested
// deeper than `maxNesting` (the deepest the file's own records go), so that
// neither the parse nor a walk of the value costs more than a real file; then
// a syntax error, and a repeated key unless `repeatedKeys` keeps the last.
Result<Parsed> parse(std::string_view text, std::size_t maxNesting, RepeatedKeys repeatedKeys);

// How deeply the arrays and objects of a JSON text nest (0 for a scalar, 1 for
// [1, 2]), counted over the text without parsing it and without recursion;
// brackets inside strings do not count. A reader whose values are walked
// recursively (copied, compared, written) refuses a text deeper than it can
// afford before it parses it.
std::size_t nestingDepth(std::string_view text);

// How `write` lays the text out: `pretty` with two-space indents and a final
// line break (files), `compact` without any blank (settings values).
enum class Layout { pretty, compact };
// With sorted keys. Bytes that are not valid UTF-8 (a name some client set in
// Latin-1) are written as U+FFFD rather than failing the whole text; never throws.
std::string write(const Value& v, Layout layout = Layout::pretty);
// The text of `v` for a file its reader takes only up to `limit` bytes of:
// pretty when that fits, else compact (often a third smaller); none when
// neither does, so a writer refuses rather than write a file that would not be read.
std::optional<std::string> writeWithin(const Value& v, std::uint64_t limit);

} // namespace base::json
