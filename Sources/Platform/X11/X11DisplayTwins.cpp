/*
 * Holds a set of EDID texts in memory and mirrors it to a JSON file. The constructor loads the
 * file, and `remember` adds to the set and calls `write` when the file lags behind. `write` asks
 * `place` whether the record may go there, copies other content aside if needed, and then replaces
 * the file. A failure leaves the set intact, and two flags keep a lasting problem from being
 * reported at every attempt.
 */
#include "Platform/X11/X11DisplayTwins.h"

#include "Base/Json.h"
#include "Base/PosixFiles.h"

#include <utility>

namespace platform::x11 {

namespace {

namespace json = base::json;
namespace fs = std::filesystem;

constexpr std::string_view twinsKey = "twins";
constexpr std::string_view versionKey = "version";
// An object holding an array of texts.
constexpr std::size_t maxNesting = 2;

// Serves both to load the record and, in `place`, to tell a record from other content. The version
// is not looked at, and an EDID listed twice ends up in the set once.
base::Result<std::set<std::string>> decode(std::string_view text)
{
    // A record this program wrote never repeats a key: one that does is someone else's.
    const auto parsed = json::parse(text, maxNesting, json::RepeatedKeys::refused);
    if (!parsed)
        return base::Error { parsed.error() };
    return json::decode([&] {
        std::set<std::string> edids;
        for (const json::Value& edid : json::asArray(json::required(parsed->value, twinsKey)))
            edids.insert(json::asString(edid));
        return edids;
    });
}

} // namespace

DisplayTwins::DisplayTwins(std::optional<fs::path> file, std::shared_ptr<base::Files> files)
    : m_file(std::move(file))
    , m_files(files ? std::move(files) : std::make_shared<base::PosixFiles>())
{
    load();
}

void DisplayTwins::load()
{
    if (!m_file)
        return;
    // What a write cut off by a crash left behind.
    if (const auto names = m_files->list(m_file->parent_path())) {
        for (const std::string& name : names.value()) {
            if (base::Files::isTemporaryOf(name, *m_file))
                (void)m_files->removeFile(m_file->parent_path() / name);
        }
    }
    // Links are followed, so a record behind a link loads too. The size is checked before reading:
    // 65536 bytes still pass, 65537 do not.
    const auto entry = m_files->stat(*m_file, base::Files::Links::follow);
    if (!entry || entry.value().kind != base::Files::Kind::file || entry.value().size > maxFileSize)
        return;
    const auto text = m_files->read(*m_file);
    if (!text)
        return;
    // Text that does not decode leaves the set empty and is not reported here; it stays on disk
    // until a write deals with it.
    if (auto edids = decode(text.value()))
        m_edids = std::move(edids).value();
}

base::Status DisplayTwins::remember(const std::set<std::string>& shared)
{
    // The insert must stay left of `||`: with the flag first, a true flag would skip the insert
    // and lose the EDID. With A known and {A, B} given, A leaves the flag as it was and B sets it.
    for (const std::string& edid : shared)
        m_unwritten = m_edids.insert(edid).second || m_unwritten;
    if (!m_file || !m_unwritten)
        return base::success();
    base::Status written = write();
    m_unwritten = !written;
    return written;
}

// Needs `m_file` to be set, which `remember` checks before it calls `write`. An empty Place means
// write directly, one with text means save that text first, and an error means leave everything
// untouched.
base::Result<DisplayTwins::Place> DisplayTwins::place() const
{
    const auto through = m_files->placeOfRecord(
        *m_file, maxFileSize, [](std::string_view text) { return decode(text).ok(); }, "record of twin monitors");
    if (!through)
        return base::Error { "it " + through.error() };
    if (*through == base::Files::Place::throughLink)
        return Place {};
    // Looks at the entry itself, not at what a link leads to.
    const auto entry = m_files->stat(*m_file, base::Files::Links::own);
    if (!entry)
        return base::Error { entry.error() };
    switch (entry->kind) {
    case base::Files::Kind::none:
        return Place {};
    case base::Files::Kind::folder:
        return base::Error { "it is a folder" };
    case base::Files::Kind::other:
        return base::Error { "it is not a regular file" };
    case base::Files::Kind::file:
        break;
    }
    // Stays empty when the file is too large or cannot be read. Its content could then not be
    // saved, so the write is refused rather than destroying it.
    std::optional<std::string> text;
    if (entry->size <= maxFileSize) {
        if (auto read = m_files->read(*m_file))
            text = std::move(read).value();
    }
    if (text && decode(*text))
        return Place {};
    if (!text)
        return base::Error { "it holds no record of twin monitors and cannot be read to be copied aside" };
    return Place { std::move(text) };
}

base::Status DisplayTwins::write()
{
    json::Value twins = json::Value::array();
    for (const std::string& edid : m_edids)
        twins.push_back(edid);
    const json::Value record { { std::string(twinsKey), twins }, { std::string(versionKey), currentVersion } };
    const std::string about = "the record of twin monitors " + m_file->string();
    const std::string thisRunOnly = "twin monitors are remembered for this run only";

    // Too long a record gives no text; `place` is then not asked, and the failure takes the same
    // path as a refused place.
    const std::optional<std::string> text = json::writeWithin(record, maxFileSize);
    base::Result<Place> there = text
        ? place()
        : base::Result<Place>(base::Error { "it would take more than " + std::to_string(maxFileSize) + " bytes" });
    std::optional<fs::path> copy;
    if (there && there->setAside) {
        // The copy comes before the replacement. If it fails, `there` turns into an error and the
        // old content is never overwritten.
        auto kept = m_files->keepCopy(*m_file, m_file->parent_path() / unreadableFileName, *there->setAside);
        if (kept)
            copy = std::move(kept).value();
        else
            there = base::Error { "it holds no record of twin monitors and cannot be copied aside: " + kept.error() };
    }
    if (!there) {
        if (!m_placeRefused)
            report(about + " cannot be kept there (" + there.error() + "): it is left as it is, and " + thisRunOnly);
        m_placeRefused = true;
        return base::Error { there.error() };
    }
    // Cleared once a place is accepted, so a later refusal is reported again.
    m_placeRefused = false;
    if (copy)
        report(about + " held no record of twin monitors: copied aside as " + copy->filename().string());
    // The file is replaced only if its folder exists or could be made; an error from either step
    // ends in the same report.
    base::Status written = m_files->createFolders(m_file->parent_path());
    if (written)
        written = m_files->replace(*m_file, *text);
    if (!written) {
        if (!m_writeFailing)
            report(about + " cannot be written (" + written.error() + "): " + thisRunOnly + " until it can be");
        m_writeFailing = true;
        return written;
    }
    m_writeFailing = false;
    return base::success();
}

void DisplayTwins::report(std::string problem)
{
    if (m_problemHandler) {
        m_problemHandler(problem);
        return;
    }
    m_reports.push_back(std::move(problem));
}

void DisplayTwins::setProblemHandler(std::function<void(const std::string&)> handler)
{
    m_problemHandler = std::move(handler);
    if (!m_problemHandler)
        return;
    // The list is emptied before the handler runs, so each waiting problem is delivered once, in
    // the order found.
    for (const std::string& problem : std::exchange(m_reports, {}))
        m_problemHandler(problem);
}

} // namespace platform::x11
