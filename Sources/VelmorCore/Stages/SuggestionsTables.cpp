/*
 * Sorts applications, folder names and title words by looking them up in fixed sets, and converts
 * suggestion kinds to and from text. Each set is a function-local static, built on first use and
 * handed out by reference, so callers share one copy. The category lookup consults the application
 * sets in a fixed order and the first match wins; the folder, title and site sets serve the title
 * and path tests. Lookups compare whole strings, so an entry must be spelled in the form its
 * callers look up. Printing and hashing of suggestions sit here too.
 */
#include "VelmorCore/Stages/Suggestions.h"

#include "Base/Hashing.h"

namespace velmor {

using Kind = StageSuggestion::Kind;

// category asks this set first, so an identifier listed here and in another set would count as
// comms.
const StageSuggester::Names& StageSuggester::commsApps()
{
    static const Names names { "com.apple.MobileSMS", "com.apple.mail", "com.apple.FaceTime",
        "com.tinyspeck.slackmacgap", "net.whatsapp.WhatsApp", "desktop.WhatsApp", "WhatsApp", "ru.keepcoder.Telegram",
        "org.telegram.desktop", "org.whispersystems.signal-desktop", "com.hnc.Discord", "com.microsoft.teams",
        "com.microsoft.teams2", "com.microsoft.Outlook", "us.zoom.xos", "com.readdle.smartemail-Mac",
        "com.facebook.archon", "com.superhuman.electron", "com.mimestream.Mimestream", "it.bloop.airmail2",
        "com.freron.MailMate", "com.google.Chat", "com.skype.skype" };
    return names;
}

const StageSuggester::Names& StageSuggester::terminalApps()
{
    static const Names names { "com.apple.Terminal", "com.googlecode.iterm2", "dev.warp.Warp-Stable", "dev.warp.Warp",
        "com.mitchellh.ghostty", "com.github.wez.wezterm", "org.alacritty", "io.alacritty", "net.kovidgoyal.kitty",
        "co.zeit.hyper", "com.raphaelamorim.rio" };
    return names;
}

// isEditor adds the prefixes in editorPrefixes to this set, so an identifier such as
// "com.jetbrains.clion" needs no entry.
const StageSuggester::Names& StageSuggester::editorApps()
{
    static const Names names { "com.apple.dt.Xcode", "com.microsoft.VSCode", "com.microsoft.VSCodeInsiders",
        "com.todesktop.230313mzl4w4u92", "com.exafunction.windsurf", "dev.zed.Zed", "dev.zed.Zed-Preview",
        "com.sublimetext.4", "com.sublimetext.3", "com.panic.Nova", "com.barebones.bbedit", "com.vscodium",
        "com.apple.dt.Instruments" };
    return names;
}

// These count as build in category, but isEditor does not consult them, so they are not editors.
const StageSuggester::Names& StageSuggester::buildApps()
{
    static const Names names { "com.apple.iphonesimulator", "com.DanPristupov.Fork", "com.fournova.Tower3",
        "com.github.GitHubClient", "com.docker.docker", "com.postmanlabs.mac", "com.charlesproxy.charles",
        "com.kapeli.dashdoc" };
    return names;
}

const StageSuggester::Names& StageSuggester::browserApps()
{
    static const Names names { "com.apple.Safari", "com.apple.SafariTechnologyPreview", "com.google.Chrome",
        "com.google.Chrome.canary", "com.google.Chrome.beta", "org.mozilla.firefox",
        "org.mozilla.firefoxdeveloperedition", "company.thebrowser.Browser", "company.thebrowser.dia",
        "com.brave.Browser", "com.microsoft.edgemac", "com.operasoftware.Opera", "com.vivaldi.Vivaldi",
        "com.kagi.kagimacOS", "org.chromium.Chromium", "app.zen-browser.zen" };
    return names;
}

// isMeaningful looks up a folder's last component and isGenericName a whole name, both lower-cased
// and in NFC first. An entry with a capital letter would never match.
const StageSuggester::Names& StageSuggester::containerNames()
{
    static const Names names { "projects", "project", "developer", "dev", "documents", "desktop", "downloads", "code",
        "src", "source", "repos", "repositories", "git", "github", "gitlab", "work", "workspace", "workspaces", "sites",
        "clients", "dropbox", "google drive", "mydrive", "my drive", "icloud drive", "onedrive", "library",
        "mobile documents", "com~apple~clouddocs", "users", "volumes", "applications", "tmp", "private", "var", "opt",
        "usr", "cloudstorage", "pictures", "movies", "music", "public", "sandbox", "playground", "experiments" };
    return names;
}

// A name found only here, such as "docs", is generic to isGenericName, yet isMeaningful still
// accepts a folder called that. Names also in containerNames, such as "src", fail both.
const StageSuggester::Names& StageSuggester::genericLeaves()
{
    static const Names names { "sources", "source", "src", "lib", "app", "apps", "test", "tests", "docs", "doc",
        "build", "dist", "scripts", "assets", "public", "packages", "components", "pages", "views", "models", "include",
        "bin", "out", "drafts", "tmp", "temp", "resources", "images", "img", "styles", "css", "js", "ts", "web",
        "server", "client", "api_docs" };
    return names;
}

// Matched against the whole name, blanks included: "new tab" is noise, "new tab 2" is not.
const StageSuggester::Names& StageSuggester::shellAndNoiseNames()
{
    static const Names names { "zsh", "-zsh", "bash", "-bash", "fish", "-fish", "sh", "-sh", "login", "ssh", "tmux",
        "screen", "vim", "nvim", "less", "man", "top", "htop", "default", "terminal", "new tab", "untitled", "home",
        "start page", "new window", "favorites", "recents", "airdrop", "icloud drive", "shared", "downloads", "desktop",
        "documents", "applications" };
    return names;
}

// browserSignals accepts an entry alone or followed by a space, so "zoom meeting" counts and
// "zoominfo" does not.
const StageSuggester::Names& StageSuggester::commsSites()
{
    static const Names names { "gmail", "outlook", "slack", "whatsapp", "messenger", "discord", "telegram", "signal",
        "microsoft teams", "google chat", "zoom", "proton mail", "fastmail", "superhuman" };
    return names;
}

bool StageSuggester::isEditor(std::string_view bundleID)
{
    if (editorApps().contains(std::string(bundleID)))
        return true;
    // The second prefix has no closing dot, so it also covers identifiers that continue it, such
    // as a preview channel's.
    for (std::string_view prefix : editorPrefixes)
        if (bundleID.starts_with(prefix))
            return true;
    return false;
}

// The order decides ties: comms, then build, then browse. An identifier in none of the sets has no
// category, and project is never returned because it does not come from an application.
std::optional<Kind> StageSuggester::category(std::string_view bundleID)
{
    const std::string id(bundleID);
    if (commsApps().contains(id))
        return Kind::comms;
    if (terminalApps().contains(id) || isEditor(bundleID) || buildApps().contains(id))
        return Kind::build;
    if (browserApps().contains(id))
        return Kind::browse;
    return std::nullopt;
}

// kindFromRaw compares against these strings, so changing one also changes which text it accepts.
std::string_view StageSuggestion::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::project:
        return "project";
    case Kind::build:
        return "build";
    case Kind::browse:
        return "browse";
    case Kind::comms:
        return "comms";
    }
    // Reached only by a value outside the enumerators. Leaving out a default label lets the
    // compiler warn when a new kind has no case.
    return "project";
}

// Searches allKinds, so a new kind must be added there or its text gives none. The comparison is
// exact: "Build" gives none.
std::optional<Kind> StageSuggestion::kindFromRaw(std::string_view raw)
{
    for (Kind kind : allKinds)
        if (rawValue(kind) == raw)
            return kind;
    return std::nullopt;
}

// GoogleTest finds this signature through the argument's namespace, so it has to stay in the same
// namespace as the type.
void PrintTo(Kind kind, std::ostream* os)
{
    *os << StageSuggestion::rawValue(kind);
}

void PrintTo(const StageSuggestion& s, std::ostream* os)
{
    *os << "{" << s.id << ", \"" << s.name << "\", " << StageSuggestion::rawValue(s.kind) << ", \"" << s.reason
        << "\", [";
    for (std::size_t i = 0; i < s.windowIDs.size(); ++i)
        *os << (i ? " " : "") << base::raw(s.windowIDs[i]);
    *os << "]}";
}

// Covers both fields that equality compares, so equal windows hash alike as long as equal
// signatures do.
std::size_t hashValue(const SuggestionWindow& window)
{
    return base::hashCombine(std::hash<std::uint64_t> {}(base::raw(window.id)), hashValue(window.signature));
}

// Mixes in the same five fields the defaulted equality compares. A field left out of equality must
// be left out here too, or equal suggestions could hash differently.
std::size_t hashValue(const StageSuggestion& s)
{
    std::size_t h = std::hash<std::string> {}(s.id);
    h = base::hashCombine(h, std::hash<std::string> {}(s.name));
    h = base::hashCombine(h, static_cast<std::size_t>(s.kind));
    h = base::hashCombine(h, std::hash<std::string> {}(s.reason));
    for (base::WindowId id : s.windowIDs)
        h = base::hashCombine(h, std::hash<std::uint64_t> {}(base::raw(id)));
    return h;
}

} // namespace velmor
