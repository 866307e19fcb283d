/*
 * Puts stored settings values of many types through the functions that turn them into typed
 * settings and back. Reading is strict about type: the text 5, the real 5.0 or a number in place
 * of a flag is not converted. What does not fit becomes the caller's default, false, an empty list
 * or no value, depending on the setting. Shortcuts also tell a value that cannot be read, which
 * yields the default, from one that can be read but gives no usable combination, which yields
 * none.
 */
#include "Brantle/App/Settings/PrefsCoding.h"

#include "BrantleCore/Organize/QuitRule.h"
#include "BrantleCore/Restore/RestoreMode.h"
#include "StoredValues.h"

#include <gtest/gtest.h>

#include <limits>

using platform::DefaultsBytes;
using platform::DefaultsValue;
using velmor::KeyCombo;
namespace prefs = brantle::prefs;
using Kind = prefs::StoredShortcut::Kind;

// The checks come in a fixed order: a list of integers only, each within 32 bits and not negative,
// then exactly two of them, then the modifiers. The first two failures mean the default, a wrong
// count means no shortcut. After that the unknown modifier bits are dropped, and what is left
// decides whether the combination may be global.
TEST(StoredShortcut, ReadingRules)
{
    struct Row {
        const char* name;
        prefs::Stored stored;
        Kind kind;
        // Filled for notGlobal as well, so a combination in the result is not yet one that may be
        // registered; the kind decides.
        std::optional<KeyCombo> combo;
        // The bits outside 0x1B00. From 0x1F00 the modifiers keep 0x1B00 and 0x400 is dropped;
        // from 0x1C0000 nothing is left, and the key counts as bare.
        std::uint32_t dropped = 0;
    };
    const Row rows[] = {
        { "absent", std::nullopt, Kind::useDefault, std::nullopt },
        { "a text", DefaultsValue("15,6400"), Kind::useDefault, std::nullopt },
        { "a number", DefaultsValue(15), Kind::useDefault, std::nullopt },
        { "two texts", DefaultsValue(DefaultsValue::List { "15", "6400" }), Kind::useDefault, std::nullopt },
        { "reals are not integers", DefaultsValue(DefaultsValue::List { 15.0, 6400.0 }), Kind::useDefault,
            std::nullopt },
        { "booleans are not integers", DefaultsValue(DefaultsValue::List { true, 6400 }), Kind::useDefault,
            std::nullopt },
        { "cleared: empty list", integers({}), Kind::noShortcut, std::nullopt },
        { "one integer", integers({ 15 }), Kind::noShortcut, std::nullopt },
        { "three integers", integers({ 15, 6400, 1 }), Kind::noShortcut, std::nullopt },
        { "a combination", integers({ 15, 0x1900 }), Kind::combination, KeyCombo(15, 0x1900) },
        { "other modifier bits dropped", integers({ 15, 0x1F00 }), Kind::combination, KeyCombo(15, 0x1B00), 0x400 },
        { "largest 32-bit numbers", integers({ 4294967295, 4294967295 }), Kind::combination,
            KeyCombo(4294967295u, 0x1B00), 0xFFFFE4FF },
        { "option alone holds", integers({ 1, 0x800 }), Kind::combination, KeyCombo(1, 0x800) },
        { "a function key alone", integers({ 96, 0 }), Kind::combination, KeyCombo(96, 0) },
        { "shift and a function key", integers({ 96, 0x200 }), Kind::combination, KeyCombo(96, 0x200) },
        // A combination the recorder would refuse would take its key from every program.
        { "a bare key", integers({ 1, 0 }), Kind::notGlobal, KeyCombo(1, 0) },
        { "shift alone does not hold", integers({ 1, 0x200 }), Kind::notGlobal, KeyCombo(1, 0x200) },
        { "no modifier once other bits are dropped", integers({ 1, 1835008 }), Kind::notGlobal, KeyCombo(1, 0),
            1835008 },
        { "other bits dropped, a hold modifier left", integers({ 1, 0x1C1000 }), Kind::combination, KeyCombo(1, 0x1000),
            0x1C0000 },
        { "negative key code", integers({ -1, 0x1900 }), Kind::useDefault, std::nullopt },
        { "mask past 32 bits", integers({ 15, 4294967296 }), Kind::useDefault, std::nullopt },
        { "out of range decides before the count", integers({ 1, 2, -5 }), Kind::useDefault, std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto read = prefs::StoredShortcut::read(row.stored);
        EXPECT_EQ(read.kind, row.kind);
        EXPECT_EQ(read.combo, row.combo);
        EXPECT_EQ(read.droppedModifiers, row.dropped);
    }
}

// Only useDefault gives the fallback. A cleared shortcut and one that may not be global both give
// none, so that clearing a shortcut does not bring the default back.
TEST(StoredShortcut, DefaultOnlyWhenUnreadable)
{
    const KeyCombo fallback(15, 0x1900);
    EXPECT_EQ(prefs::StoredShortcut::read(std::nullopt).orDefault(fallback), fallback);
    EXPECT_EQ(prefs::StoredShortcut::read(integers({})).orDefault(fallback), std::nullopt);
    EXPECT_EQ(prefs::StoredShortcut::read(integers({ 1, 0x100 })).orDefault(fallback), KeyCombo(1, 0x100));
    // Regression: [1, 0] grabbed plain S on the whole desktop.
    EXPECT_EQ(prefs::StoredShortcut::read(integers({ 1, 0 })).orDefault(fallback), std::nullopt);
}

TEST(StoredShortcut, WrittenAsTwoIntegersOrEmpty)
{
    EXPECT_EQ(prefs::StoredShortcut::write(KeyCombo(31, 0x1900)), integers({ 31, 0x1900 }));
    // No shortcut is written as an empty list and not left out: an absent value would read as the
    // default, and the cleared shortcut would return at the next reading.
    EXPECT_EQ(prefs::StoredShortcut::write(std::nullopt), integers({}));
    EXPECT_EQ(prefs::StoredShortcut::read(prefs::StoredShortcut::write(std::nullopt)).kind, Kind::noShortcut);
}

// The name must match in type, spelling and capitals. Everything else gives the second argument,
// which is automatic for these rows.
TEST(PrefsCoding, EnumerationsReadOnlyTheirExactCaseNames)
{
    using brantle::QuitChoice;
    using brantle::RestoreMode;
    struct Row {
        const char* name;
        prefs::Stored stored;
        RestoreMode mode;
    };
    const Row rows[] = {
        { "absent", std::nullopt, RestoreMode::automatic },
        { "case name", DefaultsValue("ask"), RestoreMode::ask },
        { "other capitalisation", DefaultsValue("Ask"), RestoreMode::automatic },
        { "unknown word", DefaultsValue("never"), RestoreMode::automatic },
        { "a number", DefaultsValue(1), RestoreMode::automatic },
        { "a list of the name", DefaultsValue(DefaultsValue::List { "off" }), RestoreMode::automatic },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(prefs::readCase(row.stored, RestoreMode(RestoreMode::automatic)), row.mode);
    }
    // The fallback here is ask, so keep can only come from the stored name.
    EXPECT_EQ(prefs::readCase(DefaultsValue("keep"), QuitChoice(QuitChoice::ask)), QuitChoice::keep);
    EXPECT_EQ(prefs::writeCase(QuitChoice(QuitChoice::putBack)), DefaultsValue("putBack"));
}

// A flag is true only for a stored Boolean true. The number 1 and the text true are read as false,
// as is an absent value.
TEST(PrefsCoding, FlagsAreBooleansOnly)
{
    EXPECT_TRUE(prefs::readFlag(DefaultsValue(true)));
    EXPECT_FALSE(prefs::readFlag(DefaultsValue(false)));
    EXPECT_FALSE(prefs::readFlag(std::nullopt));
    EXPECT_FALSE(prefs::readFlag(DefaultsValue(1)));
    EXPECT_FALSE(prefs::readFlag(DefaultsValue("true")));
}

// Both bounds belong to the range: with 0 to 10, the values 0 and 10 are read while -1 and 11 give
// none. A value outside is refused, not moved to the nearest bound.
TEST(PrefsCoding, NumbersAreWholeNumbersWithinTheirBounds)
{
    struct Row {
        const char* name;
        prefs::Stored stored;
        std::optional<std::int64_t> read;
    };
    const Row rows[] = {
        { "absent", std::nullopt, std::nullopt },
        { "just below the lowest", DefaultsValue(-1), std::nullopt },
        { "the lowest", DefaultsValue(0), 0 },
        { "between", DefaultsValue(7), 7 },
        { "the highest", DefaultsValue(10), 10 },
        { "just above the highest", DefaultsValue(11), std::nullopt },
        { "a real, even a whole one", DefaultsValue(5.0), std::nullopt },
        { "a Boolean", DefaultsValue(true), std::nullopt },
        { "a text", DefaultsValue("5"), std::nullopt },
        { "a date", DefaultsValue(base::Date(5)), std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(prefs::readNumber(row.stored, 0, 10), row.read);
    }
    // The widest possible range, with the value on its lower end. A check that subtracted one
    // bound from the other would overflow here.
    EXPECT_EQ(prefs::readNumber(DefaultsValue(std::numeric_limits<std::int64_t>::min()),
                  std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()),
        std::numeric_limits<std::int64_t>::min());
}

TEST(PrefsCoding, ExclusionsAreListsOfTexts)
{
    // The list comes back sorted and without its duplicate, whatever order was stored.
    EXPECT_EQ(prefs::readExclusions(DefaultsValue(DefaultsValue::List { "com.b", "com.a", "com.b" })).bundleIDs(),
        (std::vector<std::string> { "com.a", "com.b" }));
    // One entry that is not a text makes the whole list unreadable; com.a is not kept on its own.
    EXPECT_TRUE(prefs::readExclusions(DefaultsValue(DefaultsValue::List { "com.a", 1 })).bundleIDs().empty());
    EXPECT_TRUE(prefs::readExclusions(DefaultsValue("com.a")).bundleIDs().empty());
    EXPECT_EQ(
        prefs::writeExclusions(brantle::Exclusions({ "b", "a" })), DefaultsValue(DefaultsValue::List { "a", "b" }));
}

TEST(PrefsCoding, DataAndDatesOnlyOfTheirKind)
{
    EXPECT_EQ(prefs::readData(prefs::writeData("{\"homes\":{}}")), "{\"homes\":{}}");
    // The same characters stored as a text are not data, so nothing is read.
    EXPECT_EQ(prefs::readData(DefaultsValue("{\"homes\":{}}")), std::nullopt);
    EXPECT_EQ(prefs::readDate(DefaultsValue(base::Date(12.5))), base::Date(12.5));
    // A plain number is not taken for a date, though it equals the seconds the date above was made
    // from.
    EXPECT_EQ(prefs::readDate(DefaultsValue(12.5)), std::nullopt);
}
