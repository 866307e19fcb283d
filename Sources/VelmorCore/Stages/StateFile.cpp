/*
 * Turns the stage product's whole state into one JSON record and back, and decides which file on
 * disk holds it. A launch first settles the location, which may carry an older folder or file into
 * the current one, then loads, and later saves through the same handle. Loading starts from the
 * starter state and replaces it only once a record with at least one stage has decoded. The handle
 * must be kept between loading and saving, because a load that could not read the file leaves a
 * flag in it that makes the next save copy that file aside first.
 */
#include "VelmorCore/Stages/StateFile.h"

#include "Base/CaseNames.h"
#include "Base/DataHome.h"
#include "Base/Json.h"
#include "VelmorCore/Stages/StageDisk.h"

namespace velmor {

namespace json = base::json;
namespace fs = std::filesystem;

PersistedState PersistedState::starter()
{
    PersistedState state;
    for (auto [name, color] : { std::pair { "Focus", StageColor::blue }, std::pair { "Comms", StageColor::purple },
             std::pair { "Browse", StageColor::pink } })
        state.stages.emplace_back(Uuid::random(), name, std::nullopt, std::vector<SavedWindow> {}, color);
    // The active id must name a stage in the list, so it is taken from the first one after the
    // list is built.
    state.activeStageID = state.stages.front().id;
    return state;
}

json::Value PersistedState::toJson() const
{
    json::Value stageList = json::Value::array();
    for (const Stage& stage : stages)
        stageList.push_back(stage.toJson());
    json::Value ruleList = json::Value::array();
    for (const AppRule& rule : rules)
        ruleList.push_back(rule.toJson());
    return json::Value { { "version", version }, { "stages", std::move(stageList) },
        { "activeStageID", activeStageID.toJson() }, { "rules", std::move(ruleList) },
        { "displayMemory", displayMemory.toJson() } };
}

base::Result<PersistedState> PersistedState::fromJson(const json::Value& value)
{
    return json::decode([&] {
        PersistedState state;
        state.version = json::asInteger<std::int64_t>(json::required(value, "version"));
        const json::Value& stageList = json::asArray(json::required(value, "stages"));
        for (std::size_t i = 0; i < stageList.size(); ++i)
            state.stages.push_back(base::json::nested(Stage::fromJson(stageList[i], i), "stages"));
        state.activeStageID = asUuid(json::required(value, "activeStageID"));
        for (const json::Value& rule : json::asArray(json::required(value, "rules")))
            state.rules.push_back(base::json::nested(AppRule::fromJson(rule), "rules"));
        // The memory is a cache of places: losing it must not cost the stages.
        if (const json::Value* memory = json::optional(value, "displayMemory"))
            state.displayMemory = DisplayMemory::fromJson(*memory).asOptional().value_or(DisplayMemory());
        return state;
    });
}

std::optional<StateFile> StateFile::standard(
    std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    const auto data = base::dataHome(xdgDataHome, home);
    return data ? std::optional(StateFile(*data / folderName / fileName)) : std::nullopt;
}

std::optional<StateFile> StateFile::standard()
{
    const auto data = base::dataHome();
    return data ? std::optional(StateFile(*data / folderName / fileName)) : std::nullopt;
}

std::optional<StateFile> StateFile::migrateOlderFolders()
{
    const auto data = base::dataHome();
    return data ? std::optional(standardIn(*data)) : std::nullopt;
}

// The steps depend on their order. The folder move comes first because it may bring a state file
// with it, and only if none is there afterwards are the legacy files tried. An existing current
// folder, even an empty one, rules out the move but not the legacy copy.
StateFile StateFile::standardIn(const fs::path& base)
{
    const fs::path folder = base / folderName;
    const fs::path older = base / olderFolderName;
    StateFile file(folder / fileName);

    if (!stagedisk::exists(folder) && stagedisk::isFolder(older)) {
        // The copy is tried only when the move fails, and it leaves the older folder in place.
        // Either way the stored wallpaper paths still name the older folder, so they are rewritten
        // here: with base /d, /d/Dunmere/a.png becomes /d/Mirelle/a.png.
        if (stagedisk::move(older, folder).ok() || stagedisk::copyFolder(older, folder).ok())
            file.repointWallpapers(older, folder);
    }
    if (stagedisk::exists(file.url()))
        return file;
    for (std::string_view legacy : legacyFiles) {
        const fs::path candidate = base / legacy;
        if (!stagedisk::exists(candidate))
            continue;
        stagedisk::createFolders(folder);
        stagedisk::copyFile(candidate, file.url());
        // The first legacy file that exists ends the search, whether or not its copy succeeded.
        break;
    }
    return file;
}

fs::path StateFile::unreadableURL() const
{
    fs::path copy = m_url;
    copy.replace_extension(unreadableExtension);
    return copy;
}

namespace {

// The folder's path in standard form, without a final separator, then "/".
std::string folderPrefix(const fs::path& folder)
{
    // The closing "/" makes a prefix test stop at a folder boundary: /d/Dunmere/ does not match
    // /d/Dunmere2/a.png. Normalising can leave a final separator, which is stripped first so that
    // it is not doubled; the size test keeps the root path from becoming empty.
    std::string path = folder.lexically_normal().string();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path == "/" ? path : path + "/";
}

} // namespace

void StateFile::repointWallpapers(const fs::path& from, const fs::path& to)
{
    const stagedisk::Read read = stagedisk::readWhole(m_url);
    if (read.outcome != stagedisk::Read::Outcome::read)
        return;
    const auto parsed = json::parse(read.bytes);
    if (!parsed)
        return;
    auto decoded = PersistedState::fromJson(*parsed);
    if (!decoded)
        return;

    PersistedState state = std::move(decoded).value();
    const std::string oldPrefix = folderPrefix(from);
    const std::string newPrefix = folderPrefix(to);
    bool changed = false;
    for (Stage& stage : state.stages) {
        // The stored path is compared as plain text and is not normalised itself, so only paths
        // spelled with the normal form of the folder are moved.
        if (stage.wallpaper && stage.wallpaper->starts_with(oldPrefix)) {
            stage.wallpaper = newPrefix + stage.wallpaper->substr(oldPrefix.size());
            changed = true;
        }
    }
    if (changed)
        save(state); // an error leaves the old paths, which is all that can be done
}

base::Status StateFile::setAside() const
{
    return stagedisk::copyFile(m_url, unreadableURL());
}

StateFile::Loaded StateFile::load()
{
    Loaded result;
    // Set before reading, so that every early return below already carries a usable state.
    result.state = PersistedState::starter();
    stagedisk::Read read = stagedisk::readWhole(m_url);
    switch (read.outcome) {
    case stagedisk::Read::Outcome::missing:
        result.outcome = Outcome::missing;
        return result;
    case stagedisk::Read::Outcome::failed:
        result.outcome = Outcome::unreadable;
        result.error = read.error;
        // What cannot be read now must not be lost to the next save.
        m_unreadFilePending = !setAside().ok();
        return result;
    case stagedisk::Read::Outcome::read:
        break;
    }

    const auto parsed = json::parse(read.bytes);
    // A parse error is wrapped in the same result type as a decoding error, so both take the one
    // failure path below.
    auto decoded
        = parsed ? PersistedState::fromJson(*parsed) : base::Result<PersistedState>(base::Error { parsed.error() });
    if (!decoded) {
        result.outcome = Outcome::undecodable;
        result.error = decoded.error();
        setAside(); // an error here is ignored: the file itself stays until the next save
        return result;
    }
    // A record without stages is passed over whole, so its rules and display memory are not
    // returned either.
    if (decoded->stages.empty()) {
        result.outcome = Outcome::noStages;
        return result;
    }
    result.state = std::move(decoded).value();
    result.outcome = Outcome::loaded;
    return result;
}

base::Status StateFile::save(const PersistedState& state)
{
    const fs::path folder = m_url.parent_path();
    if (const base::Status made = stagedisk::createFolders(folder); !made)
        return made;

    // Runs before anything is written, since the write replaces the bytes that could not be read.
    // If the file has gone in the meantime there is nothing to keep, and the flag is simply
    // cleared. If the copy fails the flag stays set, so the next save tries again.
    if (m_unreadFilePending) {
        if (stagedisk::exists(m_url)) {
            if (const base::Status copied = setAside(); !copied)
                return base::Error { "the state file could not be read and cannot be copied aside (" + copied.error()
                    + "); it is left as it is" };
        }
        m_unreadFilePending = false;
    }

    const json::Value value = state.toJson();
    // JSON has no form for NaN or infinity: refuse rather than write a file that
    // would not read back.
    if (!json::allFinite(value))
        return base::Error { "the state holds a number that is not finite" };
    return stagedisk::writeAtomically(m_url, json::write(value));
}

void PrintTo(StateFile::Outcome outcome, std::ostream* os)
{
    switch (outcome) {
    case StateFile::Outcome::loaded:
        *os << "loaded";
        return;
    case StateFile::Outcome::missing:
        *os << "missing";
        return;
    case StateFile::Outcome::unreadable:
        *os << "unreadable";
        return;
    case StateFile::Outcome::undecodable:
        *os << "undecodable";
        return;
    case StateFile::Outcome::noStages:
        *os << "noStages";
        return;
    }
}

// For logs and test messages: the rules are only counted and the display memory is left out.
std::ostream& operator<<(std::ostream& os, const PersistedState& state)
{
    os << "PersistedState(version " << state.version << ", active " << state.activeStageID << ", stages [";
    for (const Stage& stage : state.stages)
        os << stage << " ";
    return os << "], " << state.rules.size() << " rules)";
}

} // namespace velmor
