/*
 * Checks how application entries are found and parsed. Files are written below a temporary folder,
 * a DesktopEntries is built over its two subfolders, and entries are asked for by id, by path or
 * by window class; the language rules are tested on a text in memory, without files. The files are
 * added before entries() is called, so a lookup finds them whether the folders are read at once or
 * later.
 */
#include "Platform/X11/X11AppsDesktopEntries.h"

#include "Support/TemporaryFolder.h"

#include <gtest/gtest.h>

using platform::x11::DesktopEntries;
using platform::x11::DesktopEntry;

namespace {

// Two applications folders in a temporary place: the user's, then the system's.
class X11DesktopEntriesTest : public ::testing::Test, public TemporaryFolder {
protected:
    void add(const std::string& relative, const std::string& text) { write(path() / relative, text); }
    DesktopEntries entries(const std::string& locale = "")
    {
        // The order is the precedence: swapped, the system's copy of an id would win over the
        // user's.
        return DesktopEntries({ (path() / "user").string(), (path() / "system").string() }, locale);
    }
};

constexpr const char* app = "[Desktop Entry]\nType=Application\n";

TEST_F(X11DesktopEntriesTest, TheFirstFolderHoldingAnIdWinsAndHiddenHidesIt)
{
    add("user/editor.desktop", std::string(app) + "Name=Editor (user copy)\n");
    add("system/editor.desktop", std::string(app) + "Name=Editor\n");
    // Hiding ends the search for the id: the lookup must not go on to the system's gone.desktop,
    // which is a valid entry.
    add("user/gone.desktop", std::string(app) + "Name=Gone\nHidden=true\n");
    add("system/gone.desktop", std::string(app) + "Name=Gone\n");
    add("user/kde/konsole.desktop", std::string(app) + "Name=Konsole\n");
    add("system/link.desktop", "[Desktop Entry]\nType=Link\nName=A link\n");
    auto e = entries();
    EXPECT_EQ(e.byId("editor")->name, "Editor (user copy)");
    EXPECT_FALSE(e.byId("gone"));
    // The id comes from the path below the applications folder, each slash turned into a dash:
    // kde/konsole.desktop becomes kde-konsole, also when the file is read by its full path.
    EXPECT_EQ(e.byId("kde-konsole")->name, "Konsole");
    EXPECT_FALSE(e.byId("link"));
    EXPECT_EQ(e.read((path() / "user/kde/konsole.desktop").string())->id, "kde-konsole");
}

TEST_F(X11DesktopEntriesTest, WindowClassesFindTheirEntries)
{
    add("system/org.gnome.Nautilus.desktop", std::string(app) + "Name=Files\n");
    add("system/firefox-esr.desktop", std::string(app) + "Name=Firefox\nStartupWMClass=Firefox-esr\n");
    add("system/xterm.desktop", std::string(app) + "Name=XTerm\n");
    auto e = entries();
    struct Row {
        const char* name;
        const char* windowClass;
        std::optional<std::string> id;
    };
    // Only Firefox has a StartupWMClass; the other two can be found by their ids alone. The empty
    // class must not match them for having none.
    const Row rows[] = {
        { "StartupWMClass exactly", "Firefox-esr", "firefox-esr" },
        { "StartupWMClass ignoring case", "firefox-ESR", "firefox-esr" },
        { "the id itself ignoring case", "XTerm", "xterm" },
        { "the last part of a reverse-DNS id", "Nautilus", "org.gnome.Nautilus" },
        { "nothing matches", "Gimp", std::nullopt },
        { "no class", "", std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto entry = e.forWindowClass(row.windowClass);
        EXPECT_EQ(entry ? std::optional(entry->id) : std::nullopt, row.id);
    }
}

TEST_F(X11DesktopEntriesTest, NamesComeInTheUsersLanguage)
{
    const std::string text = std::string(app)
        + "Name=Calculator\nName[de]=Rechner\nName[de_CH]=Taschenrechner\nName[sr@latin]=Kalkulator\n"
          "Icon=accessories\\scalculator\n# Name[fr]=commented out\n[Desktop Action New]\nName=Not this one\n";
    struct Row {
        const char* locale;
        const char* name;
    };
    // The encoding plays no part. de_DE has no name of its own and falls back to de, while de_CH
    // has one; sr_RS with @latin drops the country but keeps the modifier.
    const Row rows[] = {
        { "", "Calculator" },
        { "C", "Calculator" },
        { "de_DE.UTF-8", "Rechner" },
        { "de_CH.UTF-8", "Taschenrechner" },
        { "sr_RS.UTF-8@latin", "Kalkulator" },
        { "fr_FR", "Calculator" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.locale);
        const auto entry = DesktopEntries::parse(text, "calc", "/calc.desktop", row.locale);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->name, row.name);
        // In a desktop entry `\s` stands for a space.
        EXPECT_EQ(entry->icon, "accessories calculator");
    }
    // A type without a name does not make an entry.
    EXPECT_FALSE(DesktopEntries::parse("[Desktop Entry]\nType=Application\n", "x", "/x", ""));
}

} // namespace
