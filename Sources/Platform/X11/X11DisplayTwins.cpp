#include "Platform/X11/X11DisplayTwins.h"

#include "Base/Json.h"
#include "Base/PosixFiles.h"

#include <utility>

namespace platform::x11 {

namespace {

namespace json = base::json;

constexpr std::string_view twinsKey = "twins";
constexpr std::string_view versionKey = "version";
// An object holding an array of texts.
constexpr std::size_t maxNesting = 2;

base::Result<std::set<std::string>> decode(std::string_view text)
{
    if (json::nestingDepth(text) > maxNesting)
        return base::Error { "nested too deeply" };
    const auto parsed = json::parse(text);
    if (!parsed)
        return base::Error { parsed.error() };
    return json::decode([&] {
        std::set<std::string> edids;
        for (const json::Value& edid : json::asArray(json::required(*parsed, twinsKey)))
            edids.insert(json::asString(edid));
        return edids;
    });
}

} // namespace

DisplayTwins::DisplayTwins(std::optional<std::filesystem::path> file, std::shared_ptr<base::Files> files)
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
    const auto entry = m_files->stat(*m_file, base::Files::Links::follow);
    if (!entry || entry.value().kind != base::Files::Kind::file || entry.value().size > maxFileSize)
        return;
    const auto text = m_files->read(*m_file);
    if (!text)
        return;
    if (auto edids = decode(text.value()))
        m_edids = std::move(edids).value();
}

base::Status DisplayTwins::remember(const std::set<std::string>& shared)
{
    for (const std::string& edid : shared)
        m_unwritten = m_edids.insert(edid).second || m_unwritten;
    if (!m_file || !m_unwritten)
        return base::success();
    json::Value twins = json::Value::array();
    for (const std::string& edid : m_edids)
        twins.push_back(edid);
    const json::Value record { { std::string(twinsKey), twins }, { std::string(versionKey), currentVersion } };
    if (const base::Status created = m_files->createFolders(m_file->parent_path()); !created)
        return created;
    if (const base::Status written = m_files->replace(*m_file, json::write(record)); !written)
        return written;
    m_unwritten = false;
    return base::success();
}

} // namespace platform::x11
