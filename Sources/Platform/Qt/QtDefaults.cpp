/*
 * Keeps settings in one JSON file that may also be edited from outside. Each access first calls
 * refresh, which compares the file's stamp with the last one seen and rereads on a difference. A
 * change goes into m_values and m_unwritten and is written at once; it leaves m_unwritten only
 * when a write succeeds, so refresh can lay it over newly read contents and try again. A file that
 * cannot be used is copied aside before it may be replaced, and m_blocked stops changes while that
 * copy fails. Problems are queued and delivered once the store's own work is done.
 */
#include "Platform/Qt/QtDefaults.h"

#include "Base/Json.h"
#include "Base/PosixFiles.h"

#include <QByteArray>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform::qt {

namespace fs = std::filesystem;
namespace json = base::json;

namespace {

// Gives none for JSON that no setting type can hold. One such element makes its whole list none,
// so a reader does not get a shortened list.
std::optional<DefaultsValue> fromJson(const json::Value& v)
{
    switch (v.type()) {
    case json::Value::value_t::boolean:
        return DefaultsValue(v.get<bool>());
    case json::Value::value_t::number_integer:
        return DefaultsValue(v.get<std::int64_t>());
    case json::Value::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
        // The setting type is signed: 9223372036854775807 still fits, while one more is refused
        // instead of wrapping to a negative number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return DefaultsValue(static_cast<std::int64_t>(u));
    }
    case json::Value::value_t::number_float:
        return DefaultsValue(v.get<double>());
    case json::Value::value_t::string:
        return DefaultsValue(v.get<std::string>());
    case json::Value::value_t::array: {
        DefaultsValue::List list;
        for (const json::Value& element : v) {
            auto value = fromJson(element);
            if (!value)
                return std::nullopt;
            list.push_back(std::move(*value));
        }
        return DefaultsValue(std::move(list));
    }
    case json::Value::value_t::object: {
        // Bytes and dates have no JSON type of their own and are held in an object with a single
        // tagged key, such as {"$date": 12.5}. An object with a second key is not taken for
        // either.
        if (v.size() != 1)
            return std::nullopt;
        if (const auto data = v.find("$data"); data != v.end() && data->is_string()) {
            // Without the abort option Qt skips invalid characters, and damaged data would decode
            // to other bytes instead of giving none.
            const auto decoded = QByteArray::fromBase64Encoding(
                QByteArray::fromStdString(data->get<std::string>()), QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded)
                return std::nullopt;
            const QByteArray& bytes = *decoded;
            return DefaultsValue(DefaultsBytes { std::vector<std::uint8_t>(bytes.begin(), bytes.end()) });
        }
        if (const auto date = v.find("$date"); date != v.end() && date->is_number()) {
            const double seconds = date->get<double>();
            if (!std::isfinite(seconds))
                return std::nullopt;
            return DefaultsValue(base::Date(seconds));
        }
        return std::nullopt;
    }
    default: // null, binary, discarded
        return std::nullopt;
    }
}

// Writes the forms that fromJson reads back; the two must change together, or stored values can no
// longer be read.
json::Value toJson(const DefaultsValue& value)
{
    return std::visit(
        [](const auto& v) -> json::Value {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, DefaultsValue::List>) {
                json::Value array = json::Value::array();
                for (const DefaultsValue& element : v)
                    array.push_back(toJson(element));
                return array;
            } else if constexpr (std::is_same_v<T, DefaultsBytes>) {
                const QByteArray bytes(
                    reinterpret_cast<const char*>(v.bytes.data()), static_cast<qsizetype>(v.bytes.size()));
                return json::Value { { "$data", bytes.toBase64().toStdString() } };
            } else if constexpr (std::is_same_v<T, base::Date>) {
                return json::Value { { "$date", v.secondsSinceReference } };
            } else {
                return json::Value(v);
            }
        },
        value.storage());
}

// "the key "/mode"", "the keys "/mode" and "/pins"", "the keys "/a", "/b" and "/c"".
std::string repeatedKeysText(const std::vector<std::string>& keys)
{
    std::string text = keys.size() == 1 ? "the key " : "the keys ";
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            text += i + 1 == keys.size() ? " and " : ", ";
        text += "\"" + keys[i] + "\"";
    }
    return text;
}

} // namespace

std::optional<fs::path> QtDefaults::standardFile(
    std::optional<std::string_view> xdgConfigHome, std::optional<std::string_view> home)
{
    fs::path folder;
    // A relative or empty XDG_CONFIG_HOME is passed over and HOME is tried in the same way. With
    // only HOME=/home/u the folder starts at /home/u/.config; with neither usable there is no
    // file.
    if (xdgConfigHome && fs::path(*xdgConfigHome).is_absolute())
        folder = fs::path(*xdgConfigHome);
    else if (home && fs::path(*home).is_absolute())
        folder = fs::path(*home) / ".config";
    else
        return std::nullopt;
    return folder / folderName / fileName;
}

std::optional<fs::path> QtDefaults::standardFile()
{
    const auto variable = [](const char* name) -> std::optional<std::string_view> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string_view>(value) : std::nullopt;
    };
    return standardFile(variable("XDG_CONFIG_HOME"), variable("HOME"));
}

QtDefaults::QtDefaults(fs::path file, std::uint64_t sizeLimit, std::shared_ptr<base::Files> files)
    : m_file(std::move(file))
    , m_sizeLimit(sizeLimit)
    , m_files(files ? std::move(files) : std::make_shared<base::PosixFiles>())
    , m_values(json::Value::object())
{
    // Runs before the first refresh, which may itself write.
    removeDebris();
    // Checked before anything is read from it: the store must not start from a
    // file that is about to be replaced without a copy.
    refresh();
}

QtDefaults::~QtDefaults() = default;

// For settings.json both settings.json.lock and settings.json.lock.rmlock.rmlock match, since
// nothing is left after the suffixes. The name settings.json.locked leaves "ed" and is kept.
bool QtDefaults::isEarlierLockOf(std::string_view name, const fs::path& file)
{
    // The Qt writer's lock, and its guard for removing a stale lock (a lock file
    // of the same kind, so a stale guard has a guard of its own).
    std::string_view rest = name;
    const std::string lock = file.filename().string() + ".lock";
    if (!rest.starts_with(lock))
        return false;
    rest.remove_prefix(lock.size());
    while (rest.starts_with(".rmlock"))
        rest.remove_prefix(std::string_view(".rmlock").size());
    return rest.empty();
}

void QtDefaults::removeDebris()
{
    m_files->removeTemporaries(m_file);
    const auto names = m_files->list(m_file.parent_path());
    if (!names)
        return; // no folder yet: nothing to remove
    for (const std::string& name : *names) {
        if (isEarlierLockOf(name, m_file))
            m_files->removeFile(m_file.parent_path() / name); // one that cannot go is tried again next start
    }
}

// Identifies the file's present state by device, inode, size and modification time. An edit that
// keeps the size still shows in the time, and a file put in its place shows in the inode.
std::optional<QtDefaults::Stamp> QtDefaults::stamp() const
{
    struct stat info { };
    if (::stat(m_file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        // Something is there that cannot be looked through (a loop of links, a
        // folder without access): the link itself counts as the file.
        if (::lstat(m_file.c_str(), &info) != 0)
            return std::nullopt;
    }
    return Stamp { info.st_dev, info.st_ino, info.st_size, info.st_mtim };
}

void QtDefaults::refresh()
{
    const auto now = stamp();
    // The first look is always carried out, even if the file is missing and its stamp equals the
    // initial one.
    if (!m_firstLook && now == m_seen)
        return;
    m_firstLook = false;
    // Taken before the file is read: a change made during the read gives a different stamp and is
    // picked up by the next refresh. It also keeps a damaged file from being read and reported
    // again at each access.
    m_seen = now;
    m_values = json::Value::object();
    if (now) {
        readFile();
    } else {
        m_blocked = false;
    }
    // The unwritten changes stay queued and are laid over the file once its stamp changes and it
    // can be used.
    if (m_blocked)
        return;
    // If an unsaved change set "/mode" and another program has since edited "/pins", the result
    // holds both. An entry without a value is a removal, which has to be repeated because the file
    // still has the key.
    for (const auto& [key, value] : m_unwritten) {
        if (value)
            m_values[key] = *value;
        else
            m_values.erase(key);
    }
    if (!m_unwritten.empty())
        write();
}

base::Result<json::Parsed> QtDefaults::decode(std::string_view text) const
{
    if (text.size() > m_sizeLimit)
        // Decoding takes long and much memory, and each change would rewrite it all.
        return base::Error { "it is larger than " + std::to_string(m_sizeLimit) + " bytes" };
    auto parsed = json::parse(text, maxNesting, json::RepeatedKeys::lastKept);
    if (!parsed)
        return base::Error { parsed.error() };
    if (!parsed->value.is_object())
        return base::Error { "it does not hold a JSON object" };
    return parsed;
}

base::Result<base::Files::Place> QtDefaults::place() const
{
    // Settings carry no version; the program's other files (the state, the
    // twins record) do, and so do many JSON files of other programs.
    const auto holdsSettings = [this](std::string_view text) {
        const auto decoded = decode(text);
        return decoded && !decoded->value.contains("version");
    };
    return m_files->placeOfRecord(m_file, m_sizeLimit, holdsSettings, "settings");
}

// The refusal is reported when it begins, not at each access. Success clears the flag, so a later
// refusal is reported anew.
bool QtDefaults::mayWrite()
{
    const auto there = place();
    if (!there) {
        if (!m_placeRefused)
            report("settings file " + m_file.string() + " cannot be kept there (it " + there.error()
                + "): it is left as it is, and settings start from their defaults and are not saved while it is");
        m_placeRefused = true;
        return false;
    }
    m_placeRefused = false;
    return true;
}

void QtDefaults::readFile()
{
    // Nothing is read from, nor copied aside of, what a link leads to but settings.
    if (!mayWrite()) {
        // A refused place does not block: changes are still taken in memory and stay in
        // m_unwritten, while write makes the same check and leaves the file alone.
        m_blocked = false;
        return;
    }
    const auto bytes = m_files->read(m_file);
    // A failed read is turned into a failed decode, so both reach the same handling below with
    // their reason.
    const auto decoded = bytes ? decode(*bytes) : base::Result<json::Parsed>(base::Error { bytes.error() });
    if (decoded) {
        // A file edited by hand may name a setting twice: the last counts, as it did.
        if (!decoded->repeatedKeys.empty())
            report("settings file " + m_file.string() + " repeats " + repeatedKeysText(decoded->repeatedKeys)
                + ": the last value of each is used");
        m_values = decoded->value;
        m_blocked = false;
        return;
    }
    // What a link leads to holds nothing (an empty file): the settings start from their defaults.
    const auto link = m_files->readLink(m_file);
    if (link && link->has_value()) {
        m_blocked = false;
        return;
    }

    const std::string& why = decoded.error();
    // The copy must exist before the store is unblocked, because the next write replaces the
    // original. Bytes that could not be read cannot be copied, which also ends in blocking.
    const auto copy = bytes ? m_files->keepCopy(m_file, unreadableFile(), *bytes)
                            : base::Result<fs::path>(base::Error { "it cannot be read" });
    if (!copy) {
        if (!m_blocked)
            report("settings file " + m_file.string() + " cannot be used (" + why + ") and cannot be copied aside ("
                + copy.error() + "): it is left as it is and settings are not saved");
        m_blocked = true;
        return;
    }
    m_blocked = false;
    report("settings file " + m_file.string() + " cannot be used (" + why + "): copied aside as "
        + copy->filename().string() + ", settings start from their defaults");
}

void QtDefaults::write()
{
    if (!mayWrite())
        return;
    // What the reader would set aside is never written.
    const std::optional<std::string> text = json::writeWithin(m_values, m_sizeLimit);
    // Folders are created only when the text fits the limit, and the file is replaced only when
    // the folders are there; the first failure supplies the reason reported below.
    base::Status written = text ? m_files->createFolders(m_file.parent_path())
                                : base::Error { "the settings would take more than " + std::to_string(m_sizeLimit)
                                      + " bytes, and a larger file is not read" };
    if (written)
        written = m_files->replace(m_file, *text);
    if (written) {
        m_unwritten.clear();
        // Takes over the stamp of the file just written, so that the next refresh does not reread
        // the store's own output.
        m_seen = stamp();
        m_writeFailing = false;
        return;
    }
    // Repeated failures are reported once, until a write works again. The changes remain in
    // m_unwritten meanwhile.
    if (!m_writeFailing)
        report("settings file " + m_file.string() + " cannot be written (" + written.error()
            + "): settings changed now are kept until the next write that works");
    m_writeFailing = true;
}

void QtDefaults::report(std::string problem)
{
    m_reports.push_back(std::move(problem));
}

void QtDefaults::deliverReports()
{
    if (!m_problemHandler || m_reports.empty())
        return;
    // The handler may call back into this store (the trace log reads "traceOff").
    const std::vector<std::string> reports = std::exchange(m_reports, {});
    // Calls go through a copy, so a handler that installs another one does not destroy the
    // function that is running.
    const auto handler = m_problemHandler;
    for (const std::string& problem : reports)
        handler(problem);
}

// Problems met in the constructor, before there was a handler, are delivered here.
void QtDefaults::setProblemHandler(std::function<void(const std::string&)> handler)
{
    m_problemHandler = std::move(handler);
    deliverReports();
}

std::optional<DefaultsValue> QtDefaults::object(std::string_view key)
{
    refresh();
    // Comes before the lookup: a handler that calls back into the store may change m_values, and
    // an iterator found earlier could then be invalid.
    deliverReports();
    const auto found = m_values.find(std::string(key));
    if (found == m_values.end())
        return std::nullopt;
    return fromJson(*found);
}

void QtDefaults::set(std::string_view key, const DefaultsValue& value)
{
    // Brings in outside edits first, since write puts out the whole object and would otherwise
    // overwrite them with old values.
    refresh();
    if (!m_blocked) {
        json::Value stored = toJson(value);
        m_values[std::string(key)] = stored;
        // Recorded before the write, so that a failed one leaves the change queued.
        m_unwritten.insert_or_assign(std::string(key), std::move(stored));
        write();
    }
    deliverReports();
}

void QtDefaults::remove(std::string_view key)
{
    refresh();
    if (!m_blocked) {
        m_values.erase(std::string(key));
        // The removal is queued as an entry without a value. Erasing from m_values alone would be
        // undone by the next reread if the write failed.
        m_unwritten.insert_or_assign(std::string(key), std::nullopt);
        write();
    }
    deliverReports();
}

} // namespace platform::qt
