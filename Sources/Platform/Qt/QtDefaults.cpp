#include "Platform/Qt/QtDefaults.h"

#include "Base/Json.h"

#include <QByteArray>
#include <QIODevice>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>

namespace platform::qt {

namespace fs = std::filesystem;
namespace json = base::json;

namespace detail {

// What QSettings holds for one key: the value in its stored JSON form, so a
// value that does not read is written back unchanged.
struct StoredValue {
    json::Value json;
};

} // namespace detail

namespace {

using detail::StoredValue;

std::optional<DefaultsValue> fromJson(const json::Value& v)
{
    switch (v.type()) {
    case json::Value::value_t::boolean:
        return DefaultsValue(v.get<bool>());
    case json::Value::value_t::number_integer:
        return DefaultsValue(v.get<std::int64_t>());
    case json::Value::value_t::number_unsigned: {
        const auto u = v.get<std::uint64_t>();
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
        if (v.size() != 1)
            return std::nullopt;
        if (const auto data = v.find("$data"); data != v.end() && data->is_string()) {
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

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    const auto parsed = json::parse(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!parsed || !parsed->is_object())
        return false;
    for (const auto& [key, value] : parsed->items())
        map.insert(QString::fromStdString(key), QVariant::fromValue(StoredValue { value }));
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    json::Value object = json::Value::object();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const StoredValue* stored = it.value().metaType() == QMetaType::fromType<StoredValue>()
            ? static_cast<const StoredValue*>(it.value().constData())
            : nullptr;
        object[it.key().toStdString()] = stored ? stored->json : json::Value();
    }
    const std::string text = json::write(object);
    return device.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat("json", readJson, writeJson, Qt::CaseSensitive);
    return format;
}

QString keyText(std::string_view key)
{
    return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
}

// Why the file cannot be used, or none when it reads as a JSON object.
std::optional<std::string> unusable(const fs::path& file)
{
    std::error_code ec;
    if (fs::is_directory(file, ec))
        return "it is a folder";
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return "it cannot be opened";
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return "it cannot be read";
    const auto parsed = json::parse(bytes);
    if (!parsed)
        return "it is not valid JSON: " + parsed.error();
    if (!parsed->is_object())
        return "it does not hold a JSON object";
    return std::nullopt;
}

} // namespace

std::optional<fs::path> QtDefaults::standardFile(
    std::optional<std::string_view> xdgConfigHome, std::optional<std::string_view> home)
{
    fs::path folder;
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

QtDefaults::QtDefaults(fs::path file)
    : m_file(std::move(file))
{
    // Checked before QSettings reads it: the store must not start from a file
    // that is about to be replaced without a copy.
    refresh();
}

QtDefaults::~QtDefaults() = default;

std::optional<QtDefaults::Stamp> QtDefaults::stamp() const
{
    struct stat info { };
    if (::stat(m_file.c_str(), &info) != 0)
        return std::nullopt;
    return Stamp { info.st_dev, info.st_ino, info.st_size, info.st_mtim };
}

void QtDefaults::refresh()
{
    const auto now = stamp();
    if (!m_firstLook && now == m_seen)
        return;
    m_firstLook = false;
    m_seen = now;
    if (now)
        checkFile();
    else
        m_blocked = false;
    if (!m_settings)
        m_settings = std::make_unique<QSettings>(QString::fromStdString(m_file.string()), jsonFormat());
    else if (!m_blocked) // a sync would also write what a failed write left pending
        m_settings->sync();
}

void QtDefaults::checkFile()
{
    const auto why = unusable(m_file);
    if (!why) {
        m_blocked = false;
        return;
    }
    std::error_code ec;
    fs::remove(unreadableFile(), ec); // no older copy is fine
    ec.clear();
    fs::copy_file(m_file, unreadableFile(), fs::copy_options::overwrite_existing, ec);
    if (ec) {
        if (!m_blocked)
            report("settings file " + m_file.string() + " cannot be used (" + *why + ") and cannot be copied aside ("
                + ec.message() + "): it is left as it is and settings are not saved");
        m_blocked = true;
        return;
    }
    m_blocked = false;
    report("settings file " + m_file.string() + " cannot be used (" + *why + "): copied aside as "
        + std::string(unreadableFileName) + ", settings start from their defaults");
}

void QtDefaults::save()
{
    // Every write replaces the file: one that stayed as it was was not written.
    const auto before = stamp();
    m_settings->sync();
    m_seen = stamp();
    const bool written = m_seen && m_seen != before;
    if (!written && !m_writeFailing)
        report("settings file " + m_file.string()
            + " cannot be written: settings changed now are kept until the next write that works");
    m_writeFailing = !written;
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
    const auto handler = m_problemHandler;
    for (const std::string& problem : reports)
        handler(problem);
}

void QtDefaults::setProblemHandler(std::function<void(const std::string&)> handler)
{
    m_problemHandler = std::move(handler);
    deliverReports();
}

std::optional<DefaultsValue> QtDefaults::object(std::string_view key)
{
    refresh();
    deliverReports();
    const QVariant stored = m_settings->value(keyText(key));
    if (stored.metaType() != QMetaType::fromType<StoredValue>())
        return std::nullopt;
    return fromJson(static_cast<const StoredValue*>(stored.constData())->json);
}

void QtDefaults::set(std::string_view key, const DefaultsValue& value)
{
    refresh();
    if (!m_blocked) {
        m_settings->setValue(keyText(key), QVariant::fromValue(StoredValue { toJson(value) }));
        save();
    }
    deliverReports();
}

void QtDefaults::remove(std::string_view key)
{
    refresh();
    if (!m_blocked) {
        m_settings->remove(keyText(key));
        save();
    }
    deliverReports();
}

} // namespace platform::qt
