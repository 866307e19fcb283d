#include "Platform/Qt/QtDefaults.h"

#include "Base/Files.h"
#include "Base/Json.h"
#include "Brantle/Windows/Trace.h"
#include "Platform/Sim/SimDesktop.h"
#include "Support/BadFiles.h"
#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using platform::DefaultsBytes;
using platform::DefaultsValue;
using platform::qt::QtDefaults;

namespace {

class SettingsFile : public ::testing::Test {
protected:
    fs::path file() const { return m_folder.path() / "Brantle" / "Brantle.json"; }
    fs::path unreadableFile() const { return m_folder.path() / "Brantle" / "Brantle.unreadable.json"; }

    void plant(const std::string& text) const { TemporaryFolder::write(file(), text); }
    std::string contents() const { return TemporaryFolder::read(file()); }
    base::json::Value json() const { return *base::json::parse(contents()); }

    // Watches what a store reports, from the moment it is made.
    std::unique_ptr<QtDefaults> open()
    {
        auto defaults = std::make_unique<QtDefaults>(file());
        defaults->setProblemHandler([this](const std::string& problem) { problems.push_back(problem); });
        return defaults;
    }

    std::vector<std::string> problems;

private:
    TemporaryFolder m_folder;
};

const std::vector<std::pair<std::string, DefaultsValue>>& everyKind()
{
    static const std::vector<std::pair<std::string, DefaultsValue>> values = {
        { "flag", true },
        { "off", false },
        { "count", std::int64_t { -7 } },
        { "largest", std::numeric_limits<std::int64_t>::max() },
        { "whole real", 3.0 },
        { "real", 0.1 },
        { "text",
            "Gr\xC3\xBC\xC3\x9F"
            "e \"quoted\"" },
        { "empty list", DefaultsValue::List {} },
        { "list", DefaultsValue::List { std::int64_t { 15 }, "a", DefaultsValue::List { true } } },
        { "bytes", DefaultsBytes { { 0x00, 0xFF, 0x0A, '{' } } },
        { "date", base::Date(757382400.123456789) },
        { "old date", base::Date(-1e-9) },
    };
    return values;
}

} // namespace

TEST_F(SettingsFile, EveryKindReadsBackAsItsKind)
{
    {
        auto defaults = open();
        for (const auto& [key, value] : everyKind())
            defaults->set(key, value);
        for (const auto& [key, value] : everyKind()) {
            SCOPED_TRACE(key);
            EXPECT_EQ(defaults->object(key), value);
        }
    }
    // Another file with the same text, so nothing cached in this process helps.
    const fs::path copy = file().parent_path() / "Copy.json";
    TemporaryFolder::write(copy, contents());
    QtDefaults reread(copy);
    for (const auto& [key, value] : everyKind()) {
        SCOPED_TRACE(key);
        EXPECT_EQ(reread.object(key), value);
    }
    EXPECT_TRUE(problems.empty());
}

TEST_F(SettingsFile, TheFileKeepsKindsApartAndDatesExact)
{
    auto defaults = open();
    defaults->set("flag", true);
    defaults->set("one", std::int64_t { 1 });
    defaults->set("whole real", 3.0);
    defaults->set("bytes", DefaultsBytes { { 0x00, 0xFF, 0x0A } });
    defaults->set("date", base::Date(757382400.123456789));
    const base::json::Value stored = json();
    EXPECT_TRUE(stored["flag"].is_boolean());
    EXPECT_TRUE(stored["one"].is_number_integer());
    EXPECT_TRUE(stored["whole real"].is_number_float());
    EXPECT_EQ(stored["bytes"], (base::json::Value { { "$data", "AP8K" } }));
    EXPECT_EQ(stored["date"]["$date"].get<double>(), 757382400.123456789);
    // Sorted keys, one per line.
    EXPECT_LT(contents().find("\"bytes\""), contents().find("\"date\""));

    // A date one step of precision away is another date.
    const double next = std::nextafter(757382400.123456789, 1e10);
    EXPECT_NE(defaults->object("date"), DefaultsValue(base::Date(next)));
}

TEST_F(SettingsFile, ValuesOfOtherFormsReadAsAbsentAndStayInTheFile)
{
    plant(R"({"null": null, "object": {"x": 1}, "huge": 18446744073709551615, "list with null": [1, null],
        "bad data": {"$data": "!!"}, "text date": {"$date": "x"}, "two keys": {"$date": 1, "x": 2}, "ok": 1})");
    auto defaults = open();
    for (const char* key :
        { "null", "object", "huge", "list with null", "bad data", "text date", "two keys", "missing" }) {
        SCOPED_TRACE(key);
        EXPECT_EQ(defaults->object(key), std::nullopt);
    }
    EXPECT_EQ(defaults->object("ok"), DefaultsValue(1));

    defaults->set("new", true);
    const base::json::Value stored = json();
    EXPECT_TRUE(stored["null"].is_null());
    EXPECT_EQ(stored["object"], (base::json::Value { { "x", 1 } }));
    EXPECT_EQ(stored["huge"].get<std::uint64_t>(), std::numeric_limits<std::uint64_t>::max());
    EXPECT_EQ(stored["bad data"]["$data"], "!!");
    EXPECT_EQ(stored["new"], true);
    EXPECT_TRUE(problems.empty());
}

TEST_F(SettingsFile, RemovingAKeyLeavesTheOthers)
{
    auto defaults = open();
    defaults->set("a", 1);
    defaults->set("b", 2);
    defaults->remove("a");
    EXPECT_EQ(defaults->object("a"), std::nullopt);
    EXPECT_EQ(json(), (base::json::Value { { "b", 2 } }));
}

// Regression: a settings file kept in a dotfiles folder and linked into place
// (by stow or the like) became a regular file at the first write, and the
// dotfiles silently stopped following.
TEST_F(SettingsFile, ALinkInPlaceOfTheFileIsWrittenThroughAndKept)
{
    const fs::path target = file().parent_path().parent_path() / "dotfiles" / "brantle" / "Brantle.json";
    TemporaryFolder::write(target, R"({"mode": "ask"})");
    fs::create_directories(file().parent_path());
    fs::create_symlink("../dotfiles/brantle/Brantle.json", file());

    auto defaults = open();
    EXPECT_EQ(defaults->object("mode"), DefaultsValue("ask"));
    defaults->set("quitChoice", "keep");
    ASSERT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()), "../dotfiles/brantle/Brantle.json");
    EXPECT_EQ(*base::json::parse(TemporaryFolder::read(target)),
        (base::json::Value { { "mode", "ask" }, { "quitChoice", "keep" } }));

    // The target changed by hand is seen, and the next write goes through the link again.
    TemporaryFolder::write(target, R"({"mode": "off"})");
    EXPECT_EQ(defaults->object("mode"), DefaultsValue("off"));
    defaults->set("onboardingDone", true);
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(*base::json::parse(TemporaryFolder::read(target)),
        (base::json::Value { { "mode", "off" }, { "onboardingDone", true } }));
    for (const fs::path& folder : { file().parent_path(), target.parent_path() })
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator {}), 1) << folder;
    EXPECT_TRUE(problems.empty());
}

// Regression: a link in the settings file's place was written through over
// any regular file it led to: linked to the state file, the settings took its
// keys and the next save of the state lost them; a user's file was copied
// aside and replaced. A link is written through only to settings or nothing;
// whatever else it leads to is left as it is, the settings start from their
// defaults and keep this run's changes, and the trace says so once.
TEST_F(SettingsFile, ALinkIsWrittenThroughOnlyToSettingsOrNothing)
{
    for (const testsupport::LinkInPlace& row : testsupport::linksInPlace(testsupport::Record::settings)) {
        SCOPED_TRACE(row.name);
        const testsupport::MadeLink made(row, "Brantle/Brantle.json");
        const auto& at = made.at;

        std::vector<std::string> said;
        {
            QtDefaults defaults(at);
            defaults.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
            defaults.set("quitChoice", "always");
            defaults.set("pileStyle", "grid");
            EXPECT_EQ(defaults.object("quitChoice"), DefaultsValue("always")) << "kept for this run in every case";
        }
        EXPECT_EQ(testsupport::whatIsAt(at), made.link) << "a link stays a link";
        EXPECT_EQ(testsupport::copiesAside(at.parent_path()), std::vector<std::string> {});
        if (row.writtenThrough) {
            EXPECT_TRUE(said.empty()) << said.front();
            EXPECT_EQ(QtDefaults(at).object("quitChoice"), DefaultsValue("always"));
        } else {
            EXPECT_EQ(testsupport::whatIsAt(made.target), made.before) << "what it leads to keeps what it held";
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("cannot be kept there"), std::string::npos) << said[0];
        }
    }
}

TEST_F(SettingsFile, AFileChangedByHandIsSeenAtTheNextRead)
{
    auto defaults = open();
    EXPECT_EQ(defaults->object("traceOff"), std::nullopt);
    plant(R"({"traceOff": true})");
    EXPECT_EQ(defaults->object("traceOff"), DefaultsValue(true));
    plant(R"({"traceOff": false})");
    EXPECT_EQ(defaults->object("traceOff"), DefaultsValue(false));
    fs::remove(file());
    EXPECT_EQ(defaults->object("traceOff"), std::nullopt);
}

TEST_F(SettingsFile, TheFolderIsMadeAtTheFirstWrite)
{
    auto defaults = open();
    EXPECT_FALSE(fs::exists(file().parent_path()));
    defaults->set("mode", "ask");
    EXPECT_EQ(json(), (base::json::Value { { "mode", "ask" } }));
}

// The next write used to replace a file that did not parse with the one value
// written, losing every other setting.
TEST_F(SettingsFile, ATruncatedFileIsCopiedAsideBeforeAnyWrite)
{
    const std::string truncated = R"({"mode": "ask", "dontMove": ["com.a", "com.)";
    plant(truncated);
    auto defaults = std::make_unique<QtDefaults>(file());
    EXPECT_EQ(defaults->object("mode"), std::nullopt);
    EXPECT_EQ(TemporaryFolder::read(unreadableFile()), truncated);

    // Reported once, also to a handler set after the fact.
    defaults->setProblemHandler([this](const std::string& problem) { problems.push_back(problem); });
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("Brantle.unreadable.json"), std::string::npos) << problems[0];

    defaults->set("quitChoice", "keep");
    EXPECT_EQ(json(), (base::json::Value { { "quitChoice", "keep" } }));
    EXPECT_EQ(TemporaryFolder::read(unreadableFile()), truncated);
    EXPECT_EQ(problems.size(), 1u);

    defaults.reset();
    auto again = open();
    EXPECT_EQ(again->object("quitChoice"), DefaultsValue("keep"));
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(SettingsFile, AFileBrokenWhileRunningIsCopiedAsideToo)
{
    auto defaults = open();
    defaults->set("mode", "ask");
    plant("[\"not an object\"]");
    EXPECT_EQ(defaults->object("mode"), std::nullopt);
    EXPECT_EQ(TemporaryFolder::read(unreadableFile()), "[\"not an object\"]");
    EXPECT_EQ(problems.size(), 1u);
}

TEST_F(SettingsFile, AFileThatCannotBeCopiedAsideIsNeverWritten)
{
    // A loop of links: something is there, and it can be neither read nor copied.
    fs::create_directories(file().parent_path());
    fs::create_symlink(file(), file());
    auto defaults = open();
    defaults->set("mode", "off");
    defaults->remove("mode");
    EXPECT_TRUE(fs::is_symlink(file()));
    EXPECT_EQ(fs::read_symlink(file()), file());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("not saved"), std::string::npos) << problems[0];

    // Once the file reads again, writing resumes.
    fs::remove(file());
    plant("{}");
    defaults->set("mode", "off");
    EXPECT_EQ(json(), (base::json::Value { { "mode", "off" } }));
}

// Regression: a second unusable file replaced the copy of the first.
TEST_F(SettingsFile, EveryUnusableFileGetsACopyOfItsOwn)
{
    plant("{\"mode\": ");
    auto defaults = open();
    defaults->set("mode", "ask");
    plant("[\"second\"]");
    EXPECT_EQ(defaults->object("mode"), std::nullopt);
    defaults->set("mode", "off");
    plant("[\"second\"]"); // the same bytes again: already kept
    EXPECT_EQ(defaults->object("mode"), std::nullopt);
    plant("third");
    EXPECT_EQ(defaults->object("mode"), std::nullopt);

    EXPECT_EQ(TemporaryFolder::read(unreadableFile()), "{\"mode\": ");
    EXPECT_EQ(TemporaryFolder::read(file().parent_path() / "Brantle.unreadable.2.json"), "[\"second\"]");
    EXPECT_EQ(TemporaryFolder::read(file().parent_path() / "Brantle.unreadable.3.json"), "third");
    EXPECT_FALSE(fs::exists(file().parent_path() / "Brantle.unreadable.4.json"));
    ASSERT_EQ(problems.size(), 4u);
    EXPECT_NE(problems[1].find("copied aside as Brantle.unreadable.2.json"), std::string::npos) << problems[1];
}

// Regression: a valid file holding a list nested 50,000 levels deep crashed
// every start with a stack overflow, before anything was traced.
TEST_F(SettingsFile, AFileNestedTooDeepIsSetAsideUnwalked)
{
    const std::string deep = "{\"mode\": \"ask\", \"x\": " + std::string(50'000, '[') + std::string(50'000, ']') + "}";
    plant(deep);
    auto defaults = open();
    EXPECT_EQ(defaults->object("mode"), std::nullopt);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("deeper than 32 levels"), std::string::npos) << problems[0];
    EXPECT_EQ(TemporaryFolder::read(unreadableFile()), deep);
    defaults->set("mode", "off");
    EXPECT_EQ(json(), (base::json::Value { { "mode", "off" } }));

    // As deep as the limit is fine.
    const std::string limit = "{\"x\": " + std::string(31, '[') + std::string(31, ']') + ", \"mode\": \"ask\"}";
    plant(limit);
    EXPECT_EQ(defaults->object("mode"), DefaultsValue("ask"));
    EXPECT_EQ(problems.size(), 1u);
}

// Regression: a setting named twice in the file was read as its last value
// without a word. The last still counts (the file is edited by hand), and the
// trace says which keys were repeated, once for each time the file is read.
TEST_F(SettingsFile, ARepeatedKeyIsReadAsItsLastValueAndNamed)
{
    struct Row {
        const char* name;
        std::string text;
        std::optional<std::string> said;
    };
    const Row rows[] = {
        { "no key twice", R"({"mode": "ask", "pileStyle": "grid"})", std::nullopt },
        { "one setting twice", R"({"mode": "never", "pileStyle": "grid", "mode": "ask"})", "the key \"/mode\"" },
        { "two settings, and a key inside a value",
            R"({"mode": "ask", "pileStyle": "grid", "pileStyle": "grid", "x": {"$data": "", "$data": ""}, "mode": "ask"})",
            "the keys \"/pileStyle\", \"/x/$data\" and \"/mode\"" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        plant(row.text);
        problems.clear();
        auto defaults = open();
        EXPECT_EQ(defaults->object("mode"), DefaultsValue("ask"));
        EXPECT_EQ(defaults->object("pileStyle"), DefaultsValue("grid"));
        if (!row.said) {
            EXPECT_TRUE(problems.empty()) << problems.front();
            continue;
        }
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0],
            "settings file " + file().string() + " repeats " + *row.said + ": the last value of each is used");
        EXPECT_FALSE(fs::exists(unreadableFile())) << "nothing is copied aside";
        defaults->set("plannerSeen", true);
        EXPECT_EQ(problems.size(), 1u) << "said once";
    }
}

// Regression: a 200 MB settings file was decoded at every start, for 4 s in
// 847 MB, and every change of a setting rewrote all of it on the main thread.
TEST_F(SettingsFile, AFileLargerThanAnySettingsIsSetAside)
{
    // A small limit keeps the test quick; the program's is `maxFileSize`.
    constexpr std::uint64_t limit = 1000;
    const auto padded = [](std::size_t size) {
        const std::string head = R"({"mode": "ask", "x": ")";
        return head + std::string(size - head.size() - 2, ' ') + "\"}";
    };
    struct Row {
        const char* name;
        std::size_t size;
        bool setAside;
    };
    const Row rows[] = {
        { "exactly at the limit", limit, false },
        { "one byte over", limit + 1, true },
        { "far over", 100 * limit, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(file().parent_path());
        const std::string text = padded(row.size);
        ASSERT_EQ(text.size(), row.size);
        plant(text);
        std::vector<std::string> said;
        QtDefaults defaults(file(), limit);
        defaults.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
        EXPECT_EQ(defaults.object("mode"), row.setAside ? std::nullopt : std::optional(DefaultsValue("ask")));
        EXPECT_EQ(defaults.object("quitChoice"), std::nullopt);
        if (!row.setAside) {
            EXPECT_TRUE(said.empty());
            continue;
        }
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find("larger than 1000 bytes"), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("copied aside as Brantle.unreadable.json"), std::string::npos) << said[0];
        EXPECT_EQ(TemporaryFolder::read(unreadableFile()), text);
        defaults.set("quitChoice", "keep");
        EXPECT_EQ(json(), (base::json::Value { { "quitChoice", "keep" } }));
        EXPECT_EQ(said.size(), 1u);
    }
}

// A file that grows over the limit while the program runs is set aside when next seen.
TEST_F(SettingsFile, AFileGrownOverTheLimitWhileRunningIsSetAsideToo)
{
    QtDefaults defaults(file(), 100);
    defaults.setProblemHandler([this](const std::string& problem) { problems.push_back(problem); });
    defaults.set("mode", "ask");
    const std::string large = R"({"mode": "off", "notes": ")" + std::string(100, '.') + "\"}";
    plant(large);
    EXPECT_EQ(defaults.object("mode"), std::nullopt);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(TemporaryFolder::read(unreadableFile()), large);
}

// Settings that grow to the limit are written so the next start reads them: laid
// out compactly when the usual layout would not fit, and not at all (the file
// staying as it was, the change kept for this run) when that does not fit either.
TEST_F(SettingsFile, AWriteOverTheLimitIsRefusedAndTheFileStaysReadable)
{
    constexpr std::uint64_t limit = 1000;
    enum class Written { pretty, compact, refused };
    struct Row {
        const char* name;
        base::json::Layout sizedAs; // the layout whose text `size` is about
        std::uint64_t size;
        Written written;
    };
    const Row rows[] = {
        { "the usual layout exactly at the limit", base::json::Layout::pretty, limit, Written::pretty },
        { "the usual layout a byte over: compact", base::json::Layout::pretty, limit + 1, Written::compact },
        { "the compact layout exactly at the limit", base::json::Layout::compact, limit, Written::compact },
        { "the compact layout a byte over: refused", base::json::Layout::compact, limit + 1, Written::refused },
    };
    // The settings after the change, with a note padded so their text in `layout` takes `size` bytes.
    const auto settings = [](base::json::Layout layout, std::uint64_t size) {
        base::json::Value values { { "mode", "ask" }, { "list", base::json::Value::array({ 1, 2, 3, 4, 5, 6 }) },
            { "note", "" } };
        values["note"] = std::string(size - base::json::write(values, layout).size(), '.');
        return values;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::remove_all(file().parent_path());
        base::json::Value after = settings(row.sizedAs, row.size);
        base::json::Value before = after;
        before.erase("mode");
        const std::string planted = base::json::write(before, base::json::Layout::compact);
        plant(planted);
        std::vector<std::string> said;
        QtDefaults defaults(file(), limit);
        defaults.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
        defaults.set("mode", "ask");
        EXPECT_EQ(defaults.object("mode"), DefaultsValue("ask")) << "kept for this run in every case";

        const std::string written = contents();
        switch (row.written) {
        case Written::pretty:
            EXPECT_EQ(written, base::json::write(after));
            break;
        case Written::compact:
            EXPECT_EQ(written, base::json::write(after, base::json::Layout::compact));
            break;
        case Written::refused:
            EXPECT_EQ(written, planted);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("cannot be written"), std::string::npos) << said[0];
            EXPECT_NE(said[0].find("1000 bytes"), std::string::npos) << said[0];
            defaults.set("quitChoice", "keep");
            EXPECT_EQ(said.size(), 1u) << "said once";
            break;
        }
        EXPECT_LE(written.size(), limit);
        // The next start reads what is there.
        QtDefaults next(file(), limit);
        std::vector<std::string> nextSaid;
        next.setProblemHandler([&nextSaid](const std::string& problem) { nextSaid.push_back(problem); });
        EXPECT_EQ(
            next.object("mode"), row.written == Written::refused ? std::nullopt : std::optional(DefaultsValue("ask")));
        EXPECT_TRUE(nextSaid.empty());
        EXPECT_FALSE(fs::exists(unreadableFile()));
    }
}

// Regression: a compact settings file of 1,000,000 bytes was rewritten with
// indents at its first change, 45 % over the limit, and the next start set it
// aside with every setting back at its default.
TEST_F(SettingsFile, ACompactFileNearTheLimitStaysUnderItWhenChanged)
{
    // Each further name takes 19 bytes compact ("…",) and 24 indented.
    const std::string name(16, 'n');
    base::json::Value values { { "onboardingDone", true }, { "list", base::json::Value::array({ name }) } };
    const std::size_t one = base::json::write(values, base::json::Layout::compact).size();
    for (std::size_t size = one; size + name.size() + 3 <= 1'000'000; size += name.size() + 3)
        values["list"].push_back(name);
    plant(base::json::write(values, base::json::Layout::compact));
    ASSERT_GE(contents().size(), 1'000'000u - name.size() - 3);
    ASSERT_GT(base::json::write(values).size(), QtDefaults::maxFileSize);
    {
        auto defaults = open();
        defaults->set("mode", "ask");
    }
    EXPECT_LE(contents().size(), QtDefaults::maxFileSize);
    auto next = open();
    EXPECT_EQ(next->object("onboardingDone"), DefaultsValue(true));
    EXPECT_EQ(next->object("mode"), DefaultsValue("ask"));
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_FALSE(fs::exists(unreadableFile()));
}

// Regression: settings were written through a lock file; a kill during a
// write left it behind, and the next write waited for it or retried for ever.
TEST_F(SettingsFile, WritesLeaveNoOtherFileAndDebrisGoesAtStart)
{
    const std::vector<std::string> debris { "Brantle.json.lock", "Brantle.json.lock.rmlock",
        "Brantle.json.lock.rmlock.rmlock", base::Files::temporaryPrefix(file()) + "a1B2c3" };
    const std::vector<std::string> others { "Brantle.unreadable.json", "Brantle.unreadable.2.json", "Brantle.json.bak",
        "Brantle.json.abcdefg", "Brantle.json.backup", "notes.txt", "Other.json.lock" };
    for (const std::string& name : debris)
        TemporaryFolder::write(file().parent_path() / name, "");
    for (const std::string& name : others)
        TemporaryFolder::write(file().parent_path() / name, "kept");
    auto defaults = open();
    for (const std::string& name : debris)
        EXPECT_FALSE(fs::exists(file().parent_path() / name)) << name;
    for (const std::string& name : others)
        EXPECT_EQ(TemporaryFolder::read(file().parent_path() / name), "kept") << name;

    for (const std::string& name : others)
        fs::remove(file().parent_path() / name);
    // A lock file appearing later changes nothing either.
    TemporaryFolder::write(file().parent_path() / "Brantle.json.lock", "");
    defaults->set("mode", "ask");
    defaults->set("quitChoice", "keep");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(file().parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string> { "Brantle.json", "Brantle.json.lock" }));
    EXPECT_EQ(json(), (base::json::Value { { "mode", "ask" }, { "quitChoice", "keep" } }));
    EXPECT_TRUE(problems.empty());
}

// Regression: the clean-up at start took any "Brantle.json." with six letters
// or digits after it for a temporary of the earlier writer, and anything
// starting with "Brantle.json.lock." for its lock: half the names a user gives
// a copy of the file went, without a word.
TEST_F(SettingsFile, FilesAUserKeepsBesideTheSettingsFileStay)
{
    const char* const names[] = { "Brantle.json.bak001", "Brantle.json.Backup", "Brantle.json.2025v1",
        "Brantle.json.OLD123", "Brantle.json.lock.mine", "Brantle.json.backup", "Brantle.json.bak", "Brantle.json.orig",
        "Brantle.json.old", "Brantle.json~", "Brantle.json.save", "Brantle.json.v2", "Brantle.json.Laptop",
        "Brantle.json.home01", "Brantle.json.ORIG01", "Brantle.json.2024-05-01", "Brantle.json.lock.bak",
        "Brantle.json.lockfile", "Brantle.json.rmlock", "Brantle.json.rmlock.x1Y2z3", ".Brantle.json.backup",
        ".Brantle.json.Old123", ".Brantle.json.a1B2c3", "Brantle.json.dpkg-old", "Brantle copy.json",
        "Brantle (1).json", "Brantle.json.lock.Q8w7E6" };
    for (const char* name : names)
        TemporaryFolder::write(file().parent_path() / name, name);
    auto defaults = open();
    defaults->set("mode", "ask");
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(TemporaryFolder::read(file().parent_path() / name), name);
    }
    EXPECT_TRUE(problems.empty());
}

// What is at the settings file's place on a real disk, and what the store does
// with it (the rows are the state file's too).
TEST_F(SettingsFile, BadFilesOnTheDisk)
{
    using Then = testsupport::BadFile::Then;
    const std::string usable = "{\"mode\": \"keep\"}";
    for (const testsupport::BadFile& row : testsupport::badFilesOnTheDisk(usable)) {
        SCOPED_TRACE(row.name);
        TemporaryFolder folder;
        const fs::path at = folder.path() / "Brantle" / "Brantle.json";
        fs::create_directories(at.parent_path());
        row.make(at);
        const auto before = fs::symlink_status(at).type();
        const std::string bytes = before == fs::file_type::regular ? TemporaryFolder::read(at) : "";

        std::vector<std::string> said;
        QtDefaults defaults(at, testsupport::BadFile::sizeLimit);
        defaults.setProblemHandler([&said](const std::string& problem) { said.push_back(problem); });
        const auto mode = defaults.object("mode");
        defaults.set("quitChoice", "ask");
        switch (row.then) {
        case Then::setAside:
            EXPECT_EQ(mode, std::nullopt);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("copied aside as Brantle.unreadable.json"), std::string::npos) << said[0];
            EXPECT_EQ(TemporaryFolder::read(defaults.unreadableFile()), bytes);
            EXPECT_EQ(*base::json::parse(TemporaryFolder::read(at)), (base::json::Value { { "quitChoice", "ask" } }));
            break;
        case Then::leftAsItIs:
            EXPECT_EQ(mode, std::nullopt);
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("it is left as it is"), std::string::npos) << said[0];
            EXPECT_EQ(fs::symlink_status(at).type(), before);
            if (before == fs::file_type::regular) {
                EXPECT_EQ(TemporaryFolder::read(at), bytes);
            }
            break;
        case Then::readAndWritten:
            EXPECT_EQ(mode, DefaultsValue("keep"));
            EXPECT_TRUE(said.empty());
            EXPECT_EQ(*base::json::parse(TemporaryFolder::read(at)),
                (base::json::Value { { "mode", "keep" }, { "quitChoice", "ask" } }));
            break;
        case Then::writeRefused:
            EXPECT_EQ(mode, DefaultsValue("keep"));
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("cannot be written"), std::string::npos) << said[0];
            EXPECT_EQ(TemporaryFolder::read(at), bytes);
            EXPECT_EQ(defaults.object("quitChoice"), DefaultsValue("ask"));
            break;
        }
        fs::permissions(at.parent_path(), fs::perms::owner_all);
    }
}

TEST(SettingsFileLocation, ConfigHomeElseHomeConfig)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> xdgConfigHome;
        std::optional<std::string_view> home;
        std::optional<fs::path> expected;
    };
    const Row rows[] = {
        { "config home", "/cfg", "/home/u", fs::path("/cfg/Brantle/Brantle.json") },
        { "relative config home is ignored", "cfg", "/home/u", fs::path("/home/u/.config/Brantle/Brantle.json") },
        { "no config home", std::nullopt, "/home/u", fs::path("/home/u/.config/Brantle/Brantle.json") },
        { "neither", std::nullopt, std::nullopt, std::nullopt },
        { "relative home", std::nullopt, "u", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QtDefaults::standardFile(row.xdgConfigHome, row.home), row.expected);
    }
}

TEST_F(SettingsFile, TheTraceLogSeesTraceOffSetByHandWhileRunning)
{
    auto defaults = open();
    platform::sim::SimDesktop desktop;
    brantle::Trace trace(*defaults, desktop.clock(), file().parent_path() / "trace.log");
    trace.log([] { return std::string("one"); });
    plant(R"({"traceOff": true})");
    trace.log([] { return std::string("two"); });
    plant(R"({"traceOff": false})");
    trace.log([] { return std::string("three"); });
    const std::string lines = TemporaryFolder::read(trace.url());
    EXPECT_NE(lines.find(" one\n"), std::string::npos);
    EXPECT_EQ(lines.find(" two\n"), std::string::npos);
    EXPECT_NE(lines.find(" three\n"), std::string::npos);
}

TEST_F(SettingsFile, AWriteThatFailsIsReportedOnceAndKeptForTheNext)
{
    // The settings folder cannot be made: a file stands in its place.
    TemporaryFolder::write(file().parent_path(), "in the way");
    auto defaults = open();
    defaults->set("mode", "ask");
    defaults->set("quitChoice", "keep");
    EXPECT_EQ(defaults->object("mode"), DefaultsValue("ask"));
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("cannot be written"), std::string::npos) << problems[0];

    fs::remove(file().parent_path());
    defaults->set("onboardingDone", true);
    EXPECT_EQ(json(), (base::json::Value { { "mode", "ask" }, { "onboardingDone", true }, { "quitChoice", "keep" } }));
    EXPECT_EQ(problems.size(), 1u);
}
