/*
 * Keeps the restore state in one JSON file and guards against losing a file it cannot use. load()
 * sorts what it finds into loaded, missing, unreadable or undecodable, and copies an unusable file
 * aside. If that copy fails, m_unusableFilePending carries the fact to save(), which must make the
 * copy before it may replace the file. save() runs all its checks first and replaces the file
 * last, so a refused save leaves the old one in place. Both directions share decode() and the same
 * size limit, so that what is saved can be loaded again.
 */
#include "BrantleCore/State/RestoreStore.h"

#include "Base/DataHome.h"
#include "Base/Json.h"
#include "Base/PosixFiles.h"

namespace brantle {

namespace json = base::json;
namespace fs = std::filesystem;

json::Value RestoreState::toJson() const
{
    json::Value v { { "version", version }, { "memory", memory.toJson() } };
    // The key is left out when there is no undo, and fromJson() takes a missing key as no undo, so
    // absence survives a round trip.
    if (organizeUndo)
        v["organizeUndo"] = organizeUndo->toJson();
    return v;
}

base::Result<RestoreState> RestoreState::fromJson(const json::Value& value)
{
    // A field that fails leaves through decode(), so the caller gets a whole state or an error,
    // never a half-filled state.
    return json::decode([&] {
        RestoreState state;
        state.version = json::asInteger<std::int64_t>(json::required(value, "version"));
        state.memory = json::nested(velmor::DisplayMemory::fromJson(json::required(value, "memory")), "memory");
        if (const json::Value* undo = json::optional(value, "organizeUndo"))
            state.organizeUndo = json::nested(OrganizeUndo::fromJson(*undo), "organizeUndo");
        return state;
    });
}

namespace {

base::Result<RestoreState> decode(std::string_view text)
{
    // A repeated key is refused: keeping the last of two "memory" objects would
    // lose the other, and the next save would make that final.
    const auto parsed = json::parse(text, RestoreStore::maxNesting, json::RepeatedKeys::refused);
    if (!parsed)
        return base::Error { parsed.error() };
    // Text that is valid JSON can still fail here, for example when "version" or "memory" is
    // missing.
    return RestoreState::fromJson(parsed->value);
}

} // namespace

RestoreStore::RestoreStore(fs::path url)
    : RestoreStore(std::move(url), std::make_shared<base::PosixFiles>())
{
}

RestoreStore::RestoreStore(fs::path url, std::shared_ptr<base::Files> files, std::uint64_t sizeLimit)
    : m_url(std::move(url))
    , m_files(std::move(files))
    , m_sizeLimit(sizeLimit)
{
}

namespace {

std::optional<fs::path> standardURL(std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    // Without a data folder there is no path to build, and both forms of standard() then return no
    // store.
    const auto data = base::dataHome(xdgDataHome, home);
    if (!data)
        return std::nullopt;
    return *data / RestoreStore::folderName / RestoreStore::fileName;
}

} // namespace

std::optional<RestoreStore> RestoreStore::standard(
    std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    const auto url = standardURL(xdgDataHome, home);
    return url ? std::optional(RestoreStore(*url)) : std::nullopt;
}

std::optional<RestoreStore> RestoreStore::standard()
{
    return standard(std::make_shared<base::PosixFiles>());
}

std::optional<RestoreStore> RestoreStore::standard(std::shared_ptr<base::Files> files)
{
    // These strings must outlive the call below, which receives only views of them.
    const std::optional<std::string> xdgDataHome = files->environment("XDG_DATA_HOME");
    const std::optional<std::string> home = files->environment("HOME");
    const auto url = standardURL(xdgDataHome, home);
    // files is moved only here, after both environment reads have used it.
    return url ? std::optional(RestoreStore(*url, std::move(files))) : std::nullopt;
}

fs::path RestoreStore::unreadableURL() const
{
    fs::path copy = m_url;
    // Only the extension changes, so the copy lies beside the state file: with the extension
    // "bad", dir/a.json would give dir/a.bad.
    copy.replace_extension(unreadableExtension);
    return copy;
}

base::Result<fs::path> RestoreStore::setAside(std::optional<std::string_view> bytes) const
{
    // Declared outside the branch because bytes may become a view of it, and that view is still
    // used by keepCopy() below.
    std::string read;
    if (!bytes) {
        auto whole = m_files->read(m_url);
        if (!whole)
            return base::Error { whole.error() };
        read = std::move(whole).value();
        bytes = read;
    }
    return m_files->keepCopy(m_url, unreadableURL(), *bytes);
}

void RestoreStore::removeStaleTemporaries() const
{
    // Copies aside are written with the state file's temporaries too.
    m_files->removeTemporaries(m_url);
}

RestoreStore::Loaded RestoreStore::load()
{
    removeStaleTemporaries();
    Loaded result;
    const auto link = m_files->readLink(m_url);
    // A failed readLink() counts as no link, and the path is then handled like a plain file.
    const bool linked = link && link->has_value();
    // Keeps what cannot be used now from being lost to the next save.
    const auto keep = [&](std::optional<std::string_view> bytes) {
        // What a link leads to is someone's to keep: each save asks whether it holds a state.
        if (linked) {
            // This return comes before the pending flag is touched, so a link never makes save()
            // attempt a copy aside.
            result.notSetAside
                = "it is a link to " + link->value().string() + ", and what it leads to is left as it is";
            return result;
        }
        auto copy = setAside(bytes);
        // A failed copy does not fail the load; it only obliges the next save() to try again.
        m_unusableFilePending = !copy;
        if (copy)
            result.setAsideAs = std::move(copy).value();
        else
            result.notSetAside = copy.error();
        return result;
    };
    // There are no bytes to pass on, so setAside() makes its own attempt to read the file.
    const auto unreadable = [&](const std::string& error) {
        result.outcome = Outcome::unreadable;
        result.error = error;
        return keep(std::nullopt);
    };
    // Bytes already read are handed over, so the copy holds exactly the text that failed to
    // decode. The oversized case passes none, because the file has not been read yet.
    const auto undecodable = [&](const std::string& error, std::optional<std::string_view> bytes) {
        result.outcome = Outcome::undecodable;
        result.error = error;
        return keep(bytes);
    };

    // Following links means that kind and size describe the target, which is what read() would
    // deliver.
    const auto entry = m_files->stat(m_url, base::Files::Links::follow);
    if (!entry)
        return unreadable(entry.error());
    switch (entry->kind) {
    case base::Files::Kind::none:
        result.outcome = Outcome::missing; // a dangling link counts as no file
        return result;
    case base::Files::Kind::folder:
        return unreadable(m_url.string() + " is a folder");
    case base::Files::Kind::other:
        return unreadable(m_url.string() + " is not a regular file");
    case base::Files::Kind::file:
        break;
    }
    // Decoding a file far larger than any state takes long and much memory.
    if (entry->size > m_sizeLimit)
        return undecodable(m_url.string() + " is larger than " + std::to_string(m_sizeLimit) + " bytes", std::nullopt);
    const auto bytes = m_files->read(m_url);
    if (!bytes)
        return unreadable(bytes.error());
    // An empty file a link leads to is a place kept for the state: nothing to lose.
    if (linked && bytes->empty()) {
        // A plain file that is empty does not take this way; it goes on to decode().
        result.outcome = Outcome::missing;
        return result;
    }

    auto decoded = decode(*bytes);
    if (!decoded)
        return undecodable(decoded.error(), *bytes);
    // The one path that fills result.state; a caller has to look at the outcome before using it.
    result.state = std::move(decoded).value();
    result.outcome = Outcome::loaded;
    return result;
}

base::Status RestoreStore::save(const RestoreState& state)
{
    // The folder may not exist before the first save, and the steps below need a place to write.
    if (const base::Status created = m_files->createFolders(folder()); !created)
        return created;
    removeStaleTemporaries();

    // The test is the same decode() that load() uses, so both agree on which text holds a state.
    // Its place before the copy aside means that a refused location ends the save with nothing
    // copied.
    const auto place = m_files->placeOfRecord(
        m_url, m_sizeLimit, [](std::string_view text) { return decode(text).ok(); }, "state");
    if (!place)
        return base::Error { "the state file cannot be written there: it " + place.error()
            + "; that is left as it is" };
    if (m_unusableFilePending) {
        // Looks at the entry itself rather than at a link's target. The unusable file may have
        // been removed since the load, and then there is nothing left to copy.
        const auto entry = m_files->stat(m_url, base::Files::Links::own);
        // A failed stat() counts as still there, so doubt leads to a copy attempt and not to an
        // overwrite.
        const bool stillThere = !entry || entry->kind != base::Files::Kind::none;
        if (stillThere) {
            // setAside() without bytes copies what the file holds now, not what load() saw. On
            // failure the flag stays set, so later saves are held back too until a copy succeeds
            // or the file is gone.
            if (const auto setAsideNow = setAside(); !setAsideNow)
                return base::Error { "the state file could not be used and cannot be copied aside ("
                    + setAsideNow.error() + "); it is left as it is" };
        }
        // Cleared only once the old content is copied or gone; later saves skip this step.
        m_unusableFilePending = false;
    }

    const json::Value value = state.toJson();
    // JSON has no form for NaN or infinity: refuse rather than write a file that
    // would not read back.
    if (!json::allFinite(value))
        return base::Error { "the state holds a number that is not finite" };
    // A file the next load would set aside is never written.
    const std::optional<std::string> text = json::writeWithin(value, m_sizeLimit);
    // No text means that the limit was exceeded. Writing it anyway would make the next load()
    // report the file as undecodable.
    if (!text)
        return base::Error { "the state would take more than " + std::to_string(m_sizeLimit)
            + " bytes, and a larger file is not read; the file is left as it was" };
    // The first step that touches the state file's own content; each refusal above returns before
    // it.
    return m_files->replace(m_url, *text);
}

void PrintTo(RestoreStore::Outcome outcome, std::ostream* os)
{
    switch (outcome) {
    case RestoreStore::Outcome::loaded:
        *os << "loaded";
        return;
    case RestoreStore::Outcome::missing:
        *os << "missing";
        return;
    case RestoreStore::Outcome::unreadable:
        *os << "unreadable";
        return;
    case RestoreStore::Outcome::undecodable:
        *os << "undecodable";
        return;
    }
}

} // namespace brantle
