/*
 * Checks how an application's bundle identifier is turned into a display name and an icon. The
 * tests fill a simulated desktop with running and installed applications, then ask for each
 * identifier through the desktop's workspace and compare the answers with a table. Names may come
 * from a running process, but icons come only from an installed application's record, which gives
 * either a picture file or a theme icon name. Icon tests write their pictures to a temporary
 * folder and swap Qt's process-wide theme settings for the length of one test.
 */
#include "Brantle/App/Names/AppNames.h"

#include "Platform/Sim/SimDesktop.h"
#include "Support/TemporaryFolder.h"

#include <QImage>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using brantle::AppNames::icon;
using brantle::AppNames::name;
using platform::InstalledApp;
using platform::sim::AppInfo;

namespace {

class AppNamesTest : public ::testing::Test {
protected:
    platform::Workspace& workspace() { return m_workspace; }

    // A PNG of one colour at `file`.
    static void picture(const fs::path& file)
    {
        // QImage::save does not create missing folders.
        fs::create_directories(file.parent_path());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        // A failed assertion here leaves only this helper; the calling test carries on.
        ASSERT_TRUE(image.save(QString::fromStdString(file.string()), "PNG"));
    }

    platform::sim::SimDesktop desktop;
    TemporaryFolder folder;

private:
    // Initialised from desktop, so it has to stay declared after it.
    platform::Workspace& m_workspace = desktop.platform().workspace;
};

// Icon-theme lookups go to a theme of the test's own, never the machine's.
class PrivateIconTheme {
public:
    // The old settings are read in the initialiser list, before the body replaces them.
    explicit PrivateIconTheme(const fs::path& root)
        : m_paths(QIcon::themeSearchPaths())
        , m_name(QIcon::themeName())
    {
        // Qt takes a folder as a theme only if it has an index.theme, and looks only in the
        // subfolders listed there.
        TemporaryFolder::write(root / "brantle-test" / "index.theme",
            "[Icon Theme]\nName=Brantle Test\nDirectories=16x16/apps\n\n[16x16/apps]\nSize=16\nType=Fixed\n");
        QIcon::setThemeSearchPaths({ QString::fromStdString(root.string()) });
        QIcon::setThemeName("brantle-test");
    }
    ~PrivateIconTheme()
    {
        QIcon::setThemeSearchPaths(m_paths);
        QIcon::setThemeName(m_name);
    }

private:
    QStringList m_paths;
    QString m_name;
};

} // namespace

TEST_F(AppNamesTest, RunningNameThenInstalledNameThenIdentifier)
{
    desktop.installApp({ "org.example.Mail", "/usr/share/applications/org.example.Mail.desktop", "Mail.app", "" });
    desktop.installApp(
        { "org.example.Files", "/usr/share/applications/org.example.Files.desktop", "Files.app Helper.app", "" });
    desktop.addApp(AppInfo { base::ProcessId { 10 }, "org.example.Mail", "Post" });
    // Process 11 is the first match for Files but has no name. The answer is then the installed
    // name, not "Second Files" from process 12.
    desktop.addApp(AppInfo { base::ProcessId { 11 }, "org.example.Files", std::nullopt });
    desktop.addApp(AppInfo { base::ProcessId { 12 }, "org.example.Files", "Second Files" });
    desktop.addApp(AppInfo { base::ProcessId { 13 }, "caf\xC3\xA9.app", "Caf\xC3\xA9" });

    struct Row {
        const char* name;
        const char* bundleID;
        const char* expected;
    };
    const Row rows[] = {
        { "a running application's own name wins", "org.example.Mail", "Post" },
        { "a nameless first match goes to the installed name, without any .app", "org.example.Files", "Files Helper" },
        { "identifiers compare as Unicode texts", "cafe\xCC\x81.app", "Caf\xC3\xA9" },
        { "unknown", "org.example.Unknown", "org.example.Unknown" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(name(workspace(), row.bundleID), row.expected);
    }
}

TEST_F(AppNamesTest, IconFromAFileOrTheIconTheme)
{
    // Named so that it lives to the end of the test; a temporary would restore the old theme at
    // once.
    const PrivateIconTheme theme(folder.path() / "icons");
    picture(folder.path() / "icons" / "brantle-test" / "16x16" / "apps" / "org.example.themed.png");
    picture(folder.path() / "pictures" / "files.png");
    desktop.installApp(
        { "org.example.Files", "/f.desktop", "Files", (folder.path() / "pictures" / "files.png").string() });
    // An icon text without a path is looked up in the theme, where it matches the picture's file
    // name less ".png".
    desktop.installApp({ "org.example.Themed", "/t.desktop", "Themed", "org.example.themed" });
    desktop.installApp({ "org.example.Bare", "/b.desktop", "Bare", "" });
    desktop.installApp({ "org.example.Lost", "/l.desktop", "Lost", (folder.path() / "missing.png").string() });
    desktop.installApp({ "org.example.Nameless", "/n.desktop", "Nameless", "org.example.no-such-icon" });
    // Running is not enough: the icon belongs to the installed application.
    desktop.addApp(AppInfo { base::ProcessId { 20 }, "org.example.Running", "Running" });

    struct Row {
        const char* bundleID;
        bool found;
    };
    const Row rows[] = {
        { "org.example.Files", true },
        { "org.example.Themed", true },
        { "org.example.Bare", false },
        { "org.example.Lost", false },
        { "org.example.Nameless", false },
        { "org.example.Running", false },
        { "org.example.Unknown", false },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.bundleID);
        const auto found = icon(workspace(), row.bundleID);
        ASSERT_EQ(found.has_value(), row.found);
        if (found) {
            EXPECT_FALSE(found->pixmap(16).isNull());
        }
    }
}
