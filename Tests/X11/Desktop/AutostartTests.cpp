/*
 * Checks how AutostartLoginItems turns the program's path into a desktop entry, where it puts that
 * entry and how it reads the state back. Table tests cover the Exec quoting and the choice of
 * folder without touching the disk. The fixture's tests then register, unregister and query
 * through a temporary folder, with the program path and folder opener replaced. The quoting is
 * checked three ways: against the exact text, by decoding it again with launcherArguments, and by
 * letting gio start a script from a written entry.
 */
#include "X11TestHelpers.h"

#include "Platform/X11/Autostart.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::LoginItems;
using platform::x11::AutostartLoginItems;

namespace {

// Reads an Exec value back the way a desktop-entry launcher must: first the
// string escapes, then the quoting of arguments, then the field codes (only
// "%%" may appear here). Returns the arguments.
std::vector<std::string> launcherArguments(const std::string& value)
{
    // The passes must run in this order because each one undoes a layer the writer added. For a
    // dollar sign the value holds two backslashes and "$": this pass leaves one backslash and "$",
    // the next leaves "$". A backslash in the path takes four, which become two and then one.
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept, so the next pass can
        // complain about it.
        if (value[i] != '\\' || i + 1 == value.size()) {
            text += value[i];
            continue;
        }
        const char next = value[++i];
        switch (next) {
        case 's':
            text += ' ';
            break;
        case 'n':
            text += '\n';
            break;
        case 't':
            text += '\t';
            break;
        case 'r':
            text += '\r';
            break;
        case '\\':
            text += '\\';
            break;
        default:
            // Reports without stopping, so the remaining text is still decoded and the caller's
            // comparison shows the whole difference.
            ADD_FAILURE() << "invalid string escape \\" << next;
        }
    }
    std::vector<std::string> arguments;
    std::string current;
    // Kept apart from current being empty, so that "" counts as an empty argument while repeated
    // spaces produce none.
    bool inArgument = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == ' ') {
            if (inArgument)
                arguments.push_back(current);
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            // Quotes only switch the mode and do not end the argument: text that touches them on
            // either side joins the same argument.
            inArgument = true;
            for (++i; i < text.size() && text[i] != '"'; ++i) {
                if (text[i] == '\\') {
                    const char escaped = text[++i];
                    // Inside quotes a backslash may stand only before a double quote, backtick,
                    // dollar sign or backslash. Anything else means the writer escaped too much.
                    EXPECT_TRUE(std::string_view("\"`$\\").find(escaped) != std::string_view::npos)
                        << "backslash before " << escaped << " inside quotes";
                    current += escaped;
                } else {
                    current += text[i];
                }
            }
            EXPECT_LT(i, text.size()) << "unterminated quote";
        } else {
            // Outside quotes these characters are not allowed at all, so a path that needed
            // quoting and did not get it fails here.
            EXPECT_TRUE(std::string_view("\"'\\><~|&;$*?#()`\t\n").find(c) == std::string_view::npos)
                << "reserved character " << c << " outside quotes";
            inArgument = true;
            current += c;
        }
    }
    // The last argument has no space after it to push it.
    if (inArgument)
        arguments.push_back(current);
    for (std::string& argument : arguments) {
        std::string expanded;
        for (std::size_t i = 0; i < argument.size(); ++i) {
            // Steps onto the second "%" and appends that one, so "100%%/%%f" becomes "100%/%f". A
            // single "%" would be a field code that the launcher replaces, and is reported.
            if (argument[i] == '%') {
                EXPECT_TRUE(i + 1 < argument.size() && argument[i + 1] == '%') << "field code in " << argument;
                ++i;
            }
            expanded += argument[i];
        }
        argument = expanded;
    }
    return arguments;
}

// Binary mode keeps line ends as they are for exact comparisons. A file that cannot be opened
// reads as an empty string.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Makes the parent folders first, since the fixture creates only its root. The stream is a
// temporary, so the text is flushed and the file closed before the function returns.
void writeFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(AutostartExec, QuotesThePathAsOneArgumentThatLaunchersReadBack)
{
    struct Row {
        const char* name;
        std::string path;
        std::string exec;
    };
    // The expected values are raw strings, so the backslashes shown are the ones in the file.
    // Newline and tab need only the string escape, because once decoded they are ordinary
    // characters inside the quotes.
    const Row rows[] = {
        { "plain path", "/usr/bin/brantle", R"("/usr/bin/brantle")" },
        { "spaces", "/opt/My Apps/brantle", R"("/opt/My Apps/brantle")" },
        { "double quote", R"(/opt/a"b/brantle)", R"("/opt/a\\"b/brantle")" },
        { "single quote needs no escape inside double quotes", "/opt/it's/brantle", R"("/opt/it's/brantle")" },
        { "dollar is not expanded", "/opt/$HOME/brantle", R"("/opt/\\$HOME/brantle")" },
        { "backtick is not run", "/opt/`id`/brantle", R"("/opt/\\`id\\`/brantle")" },
        { "backslash takes four", R"(/opt/a\b/brantle)", R"("/opt/a\\\\b/brantle")" },
        { "percent is not a field code", "/opt/100%/%f/brantle", R"("/opt/100%%/%%f/brantle")" },
        { "newline and tab as string escapes", "/opt/a\nb\tc/brantle", R"("/opt/a\nb\tc/brantle")" },
        { "shell operators stay literal", "/opt/a;b|c&d>e<f*?#(x)~/brantle", R"("/opt/a;b|c&d>e<f*?#(x)~/brantle")" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string exec = AutostartLoginItems::execLine(row.path);
        // The exact text pins the format, and the decoding shows that it means the original path.
        // Either check alone could hide a mistake in the table or in the decoder.
        EXPECT_EQ(exec, row.exec);
        EXPECT_EQ(launcherArguments(exec), std::vector<std::string> { row.path });
    }
}

TEST(AutostartFolder, FollowsTheConfigurationHome)
{
    struct Row {
        const char* name;
        std::optional<std::string_view> xdgConfigHome;
        std::optional<std::string_view> home;
        std::optional<fs::path> folder;
    };
    // Only absolute values count. An unusable XDG_CONFIG_HOME falls back to HOME, and with no
    // usable HOME either there is no folder rather than a relative one. Both values are passed in,
    // so the real environment plays no part.
    const Row rows[] = {
        { "XDG_CONFIG_HOME set", "/cfg", "/home/u", fs::path("/cfg/autostart") },
        { "only HOME", std::nullopt, "/home/u", fs::path("/home/u/.config/autostart") },
        { "a relative XDG_CONFIG_HOME is ignored", "cfg", "/home/u", fs::path("/home/u/.config/autostart") },
        { "an empty XDG_CONFIG_HOME is ignored", "", "/home/u", fs::path("/home/u/.config/autostart") },
        { "neither", std::nullopt, std::nullopt, std::nullopt },
        { "relative HOME only", std::nullopt, "home", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(AutostartLoginItems::standardFolder(row.xdgConfigHome, row.home), row.folder);
    }
}

// A login-item service over a fresh autostart folder, with the program's own
// path and the folder opener under the test's control.
class AutostartTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and process id keep tests that run at the same time apart. Removing the
        // folder first clears what an aborted run with the same id may have left.
        m_root = fs::temp_directory_path()
            / (std::string("brantle-autostart-") + info->name() + "-" + std::to_string(::getpid()));
        fs::remove_all(m_root);
        fs::create_directories(m_root);
    }
    void TearDown() override { fs::remove_all(m_root); }

    fs::path root() const { return m_root; }
    // Not created by SetUp, so tests can tell whether the service made it.
    fs::path folder() const { return m_root / "config" / "autostart"; }
    fs::path entryFile() const { return folder() / "org.example.brantle.desktop"; }

    // Gives a new service over the same folder each time. The callbacks refer to the fixture, so a
    // change to ownPath is seen by services that already exist, and they must not outlive the
    // test.
    AutostartLoginItems items()
    {
        return AutostartLoginItems({ .appId = "org.example.brantle",
            .appName = "Brantle",
            .folder = folder(),
            .ownPath = [this] { return ownPath; },
            .openFolder =
                [this](const fs::path& path) {
                    opened.push_back(path);
                    return true;
                } });
    }

    std::optional<fs::path> ownPath = fs::path("/opt/Brantle Apps/brantle");
    std::vector<fs::path> opened;

private:
    fs::path m_root;
};

TEST_F(AutostartTest, RegisteringWritesAnEntryThatStartsTheProgram)
{
    auto loginItems = items();
    EXPECT_EQ(loginItems.status(), LoginItems::Status::notRegistered);
    ASSERT_TRUE(loginItems.registerItem().ok());
    EXPECT_EQ(loginItems.status(), LoginItems::Status::enabled);
    // Compares the whole file, so an added key or a changed order fails too. The space in the path
    // shows that the quoted form is what gets written.
    EXPECT_EQ(
        readFile(entryFile()), "[Desktop Entry]\nType=Application\nName=Brantle\nExec=\"/opt/Brantle Apps/brantle\"\n");
}

TEST_F(AutostartTest, UnregisteringRemovesTheEntry)
{
    auto loginItems = items();
    ASSERT_TRUE(loginItems.registerItem().ok());
    ASSERT_TRUE(loginItems.unregisterItem().ok());
    EXPECT_FALSE(fs::exists(entryFile()));
    EXPECT_EQ(loginItems.status(), LoginItems::Status::notRegistered);
    EXPECT_TRUE(loginItems.unregisterItem().ok()) << "nothing to remove is no error";
}

TEST_F(AutostartTest, StatusOfAnEntryWrittenByTheDesktop)
{
    struct Row {
        const char* name;
        std::string entry;
        LoginItems::Status status;
    };
    // An entry counts as enabled unless the [Desktop Entry] group itself says Hidden=true. Spaces
    // around key and value do not matter, but comments, other groups and Hidden[de] do not switch
    // it off. Even an empty file is enabled, since its presence is enough.
    const Row rows[] = {
        { "switched off", "[Desktop Entry]\nExec=brantle\nHidden=true\n", LoginItems::Status::notRegistered },
        { "switched off, with spaces", "[Desktop Entry]\nHidden = true \n", LoginItems::Status::notRegistered },
        { "explicitly shown", "[Desktop Entry]\nHidden=false\n", LoginItems::Status::enabled },
        { "Hidden of another group", "[Desktop Entry]\nExec=b\n[Desktop Action x]\nHidden=true\n",
            LoginItems::Status::enabled },
        { "commented out", "[Desktop Entry]\n# Hidden=true\n", LoginItems::Status::enabled },
        { "a localized key is another key", "[Desktop Entry]\nHidden[de]=true\n", LoginItems::Status::enabled },
        { "empty file", "", LoginItems::Status::enabled },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(entryFile(), row.entry);
        EXPECT_EQ(items().status(), row.status);
    }
}

TEST_F(AutostartTest, RegisteringOverASwitchedOffEntryEnablesIt)
{
    // Registering must not stop at finding a file: if Hidden=true stayed in it, the status would
    // remain notRegistered.
    writeFile(entryFile(), "[Desktop Entry]\nHidden=true\n");
    auto loginItems = items();
    ASSERT_TRUE(loginItems.registerItem().ok());
    EXPECT_EQ(loginItems.status(), LoginItems::Status::enabled);
}

TEST_F(AutostartTest, WithoutItsOwnPathTheProgramIsNotFoundAndWritesNothing)
{
    ownPath.reset();
    auto loginItems = items();
    EXPECT_EQ(loginItems.status(), LoginItems::Status::notFound);
    const auto result = loginItems.registerItem();
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error().empty());
    // Even the folder is absent, so the path is looked up before anything is created.
    EXPECT_FALSE(fs::exists(folder()));

    // An entry that exists does not change the answer: a missing program path comes before the
    // state of the file.
    writeFile(entryFile(), "[Desktop Entry]\n");
    EXPECT_EQ(loginItems.status(), LoginItems::Status::notFound);
}

// Regression: the entry for such a path was written and reported registered,
// but launchers refuse an entry that is not UTF-8.
TEST_F(AutostartTest, APathThatIsNotUtf8IsRefusedAndWritesNothing)
{
    // The single byte E9 is "é" in Latin-1. In UTF-8 it would begin a three-byte sequence, which
    // the "/" after it breaks.
    ownPath = fs::path("/opt/caf\xE9/brantle");
    auto loginItems = items();
    const auto result = loginItems.registerItem();
    ASSERT_FALSE(result.ok());
    EXPECT_NE(result.error().find("not valid UTF-8"), std::string::npos) << result.error();
    EXPECT_FALSE(fs::exists(entryFile()));
    EXPECT_EQ(loginItems.status(), LoginItems::Status::notRegistered);

    // The same letter as the two bytes C3 A9 is valid UTF-8, so it is the encoding that is refused
    // and not the accent.
    ownPath = fs::path("/opt/caf\xC3\xA9/brantle");
    EXPECT_TRUE(items().registerItem().ok());
}

TEST_F(AutostartTest, AFolderThatCannotBeMadeIsAnError)
{
    // "config" is now a regular file, so "config/autostart" cannot be created below it, whatever
    // rights the test runs with.
    writeFile(root() / "config", "a file where the folder should be");
    const auto result = items().registerItem();
    EXPECT_FALSE(result.ok());
    EXPECT_FALSE(result.error().empty());
}

TEST_F(AutostartTest, NeverAsksForApproval)
{
    auto loginItems = items();
    EXPECT_NE(loginItems.status(), LoginItems::Status::requiresApproval);
    ASSERT_TRUE(loginItems.registerItem().ok());
    EXPECT_NE(loginItems.status(), LoginItems::Status::requiresApproval);
}

TEST_F(AutostartTest, OpeningTheSettingsShowsTheAutostartFolder)
{
    auto loginItems = items();
    loginItems.openSettings();
    EXPECT_EQ(opened, std::vector<fs::path> { folder() });
    // The folder did not exist before the call, so openSettings has to create it before handing it
    // to the opener.
    EXPECT_TRUE(fs::is_directory(folder())) << "an empty folder is shown rather than none";
}

TEST_F(AutostartTest, TheOwnExecutableIsThisTestProgram)
{
    const auto path = AutostartLoginItems::ownExecutable();
    ASSERT_TRUE(path);
    // Tied to the name of the test binary: renaming that target means changing this string.
    EXPECT_EQ(path->filename(), "X11Tests");
}

// A real launcher (GLib's, as used by GNOME and others) starts the program from
// the entry even when its path holds spaces, quotes, dollars, backticks and
// backslashes. (GLib looks the program up before it expands "%%", so a path with
// a percent sign, though written as the rules say, does not launch there.)
TEST_F(AutostartTest, TheEntryLaunchesAProgramWhosePathNeedsQuoting)
{
    const fs::path program = root() / R"(My "Apps" $HOME `id` a\b's)" / "brantle";
    const fs::path marker = root() / "launched";
    // The script writes the path it was started under to the marker. The marker lies directly in
    // the root, outside the awkwardly named folder, because its own path is only put in single
    // quotes here.
    writeFile(program, "#!/bin/sh\nprintf '%s\\n' \"$0\" > '" + marker.string() + "'\n");
    // Without the execute permission the launcher could not start the script.
    fs::permissions(program, fs::perms::owner_all);
    ownPath = program;
    ASSERT_TRUE(items().registerItem().ok());

    QProcess launcher;
    launcher.start(QStringLiteral("gio"), { QStringLiteral("launch"), QString::fromStdString(entryFile().string()) });
    ASSERT_TRUE(launcher.waitForFinished(10000)) << "gio (libglib2.0-bin) is needed";
    EXPECT_EQ(launcher.exitCode(), 0) << launcher.readAllStandardError().toStdString();
    // The launcher may exit before the script has run, so its end proves nothing yet. The shell
    // creates the marker before printf fills it, hence the wait for content as well as existence.
    ASSERT_TRUE(x11test::waitUntil([&] { return fs::exists(marker) && !readFile(marker).empty(); }));
    EXPECT_EQ(readFile(marker), program.string() + "\n");
}

} // namespace
