/*
 * Keeps a tree of nodes that stands in for a disk. Files and folders hold a live state, which
 * calls read and change, beside a durable state, which a sync copies from the live one and a power
 * cut copies back over it. Paths are resolved by lookup, which walks the live entries from the
 * root and follows links. An output from createUnique shares the disk and the file's node, so
 * space and write limits reach it too. A new file survives a power cut once its output is synced
 * for the bytes and its folder for the name.
 */
#include "Base/MemoryFiles.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>

namespace base {

namespace fs = std::filesystem;

// A node knows neither its name nor its parent: the name is the key in the folder's map, so a
// rename only moves a pointer.
struct MemoryFiles::Node {
    enum class Kind : std::uint8_t { file, folder, link };

    Kind kind = Kind::file;
    // What a link holds.
    fs::path target;
    // A file's bytes, and what of them a power cut leaves.
    std::string data;
    // Write "abc", sync, write "de": data is "abcde", durable is "abc", and a power cut leaves
    // "abc".
    std::string durable;
    std::optional<std::size_t> readFailsAfter;
    // A folder's entries, and what of them a power cut leaves.
    std::map<std::string, std::shared_ptr<Node>> entries;
    // Shares its nodes with the live map instead of copying them, so one node may sit here under
    // its old name and in a live map under its new one.
    std::map<std::string, std::shared_ptr<Node>> durableEntries;

    bool isFolder() const { return kind == Kind::folder; }
    bool isLink() const { return kind == Kind::link; }
};

struct MemoryFiles::Disk {
    std::shared_ptr<Node> root;
    std::map<std::string, std::string, std::less<>> environment;
    int renamesToRefuse = 0;
    // None is no limit; zero is a full disk.
    std::optional<std::uint64_t> spaceLeft;
    std::size_t maxWrite = std::numeric_limits<std::size_t>::max();
    int interruptEvery = 0;
    int writeCalls = 0;
    bool folderSyncsFail = false;
    unsigned uniqueNames = 0;
};

namespace {

using Node = MemoryFiles::Node;

Error failure(const std::string& what, const fs::path& path, const char* reason)
{
    return Error { "cannot " + what + " " + path.string() + ": " + reason };
}

// The names along an absolute path, without its root.
std::vector<std::string> components(const fs::path& path)
{
    std::vector<std::string> names;
    // A trailing slash gives an empty last part, which is skipped: "/a//b/./c/" gives a, b, c.
    for (const fs::path& part : path.lexically_normal().relative_path())
        if (!part.empty() && part != ".")
            names.push_back(part.string());
    return names;
}

constexpr const char* loopOfLinks = "Too many levels of symbolic links";

// Whether a link at the end of a path is followed or seen itself.
enum class Last : std::uint8_t { follow, own };

// What a path leads to: the node, null when nothing is there (a file where a
// folder should be counts as nothing), or a loop of links.
struct Found {
    std::shared_ptr<Node> node;
    // When set, node is null, so a caller that reports loops tests this before it takes null for a
    // missing path.
    bool loop = false;
};

// Keeps "..", which cannot be resolved from the text alone: with "/l" a link to "/x/y", "/l/../z"
// means "/x/z".
std::deque<std::string> names(const fs::path& path)
{
    std::deque<std::string> result;
    for (const fs::path& part : path.relative_path())
        if (!part.empty())
            result.push_back(part.string());
    return result;
}

// Walks `path` as the kernel does: a link on the way puts what it holds in
// front of the names left, ".." goes back up the folders actually walked.
Found lookup(const std::shared_ptr<Node>& root, const fs::path& path, Last last)
{
    // The folders from the root down to the current one, as nodes have no pointer to their parent.
    // What is pushed here is a folder, so the entries of the last one can be searched without a
    // check.
    std::vector<std::shared_ptr<Node>> walked { root };
    std::deque<std::string> left = names(path);
    int links = 0;
    while (!left.empty()) {
        const std::string name = std::move(left.front());
        left.pop_front();
        if (name == ".")
            continue;
        if (name == "..") {
            // At the root ".." stays there, and walked never becomes empty.
            if (walked.size() > 1)
                walked.pop_back();
            continue;
        }
        const auto it = walked.back()->entries.find(name);
        if (it == walked.back()->entries.end())
            return {};
        const std::shared_ptr<Node> node = it->second;
        // A link with names left after it is followed even for Last::own, which only spares a link
        // that ends the path.
        if (node->isLink() && (!left.empty() || last == Last::follow)) {
            // Counts over the whole walk. A link to itself puts its own name back in front each
            // time, and only this limit ends that.
            if (++links > Files::maxLinks)
                return { nullptr, true };
            // A relative target needs no step here: the link was not pushed, so the last folder
            // walked is still the one that holds it.
            if (node->target.is_absolute())
                walked.resize(1);
            const std::deque<std::string> held = names(node->target);
            // For "/a/l/f" where l holds "b/c", the names left become b, c, f.
            left.insert(left.begin(), held.begin(), held.end());
            continue;
        }
        if (left.empty())
            return { node };
        if (!node->isFolder())
            return {};
        walked.push_back(node);
    }
    // Reached when no name ended the walk: for "/" itself, or a path whose last step was "." or
    // "..".
    return { walked.back() };
}

// The node at `path`, following every link; null when there is none.
std::shared_ptr<Node> find(const std::shared_ptr<Node>& root, const fs::path& path)
{
    // A loop comes back as null too; callers that must tell it apart use lookup or parentFolder.
    return lookup(root, path, Last::follow).node;
}

// The folder that holds `path`, or why there is none.
Result<std::shared_ptr<Node>> parentFolder(
    const std::shared_ptr<Node>& root, const std::string& what, const fs::path& path)
{
    // Only the folder part is resolved. The last name is left to the caller, which is why rename
    // and removeFile act on a link and not on its target.
    const Found found = lookup(root, path.parent_path(), Last::follow);
    if (found.loop)
        return failure(what, path, loopOfLinks);
    const std::shared_ptr<Node>& parent = found.node;
    if (!parent)
        return failure(what, path, "No such file or directory");
    if (!parent->isFolder())
        return failure(what, path, "Not a directory");
    return parent;
}

// Restores a folder's entries before going down, so the walk visits the nodes that survive. A file
// whose bytes were synced but whose folder was not is gone; with only the folder synced, it is
// there with its last durable bytes, perhaps none.
void losePower(Node& node)
{
    if (!node.isFolder()) {
        node.data = node.durable;
        return;
    }
    node.entries = node.durableEntries;
    for (auto& [name, child] : node.entries)
        losePower(*child);
}

// Writes to the node, not to a path: after a rename the bytes still reach the same file. The path
// serves the error texts only.
class MemoryOutput final : public Files::Output {
public:
    MemoryOutput(std::shared_ptr<MemoryFiles::Disk> disk, std::shared_ptr<Node> file, fs::path path)
        : m_disk(std::move(disk))
        , m_file(std::move(file))
        , m_path(std::move(path))
    {
    }

    // Returns how many bytes were taken, which may be fewer than given or zero, so the caller goes
    // on with the rest.
    Result<std::size_t> writeSome(std::string_view bytes) override
    {
        if (m_closed)
            return failure("write", m_path, "Bad file descriptor");
        MemoryFiles::Disk& disk = *m_disk;
        // With interruptEvery at 3, calls 3, 6 and 9 take nothing. The count runs over all outputs
        // of the disk and stands still while the fault is off.
        if (disk.interruptEvery > 0 && ++disk.writeCalls % disk.interruptEvery == 0)
            return std::size_t { 0 };
        std::size_t count = std::min(bytes.size(), disk.maxWrite);
        if (disk.spaceLeft) {
            // An empty write still succeeds on a full disk. With maxWrite 4 and 6 bytes of space,
            // a 10-byte text goes in as 4, then 2, then this error.
            if (*disk.spaceLeft == 0 && count > 0)
                return failure("write", m_path, "No space left on device");
            count = static_cast<std::size_t>(std::min<std::uint64_t>(count, *disk.spaceLeft));
            *disk.spaceLeft -= count;
        }
        m_file->data.append(bytes.substr(0, count));
        return count;
    }

    Status sync() override
    {
        if (m_closed)
            return failure("flush", m_path, "Bad file descriptor");
        m_file->durable = m_file->data;
        return success();
    }

    // Does not sync: bytes written since the last sync stay at risk after the close.
    Status close() override
    {
        if (m_closed)
            return failure("close", m_path, "Bad file descriptor");
        m_closed = true;
        return success();
    }

private:
    std::shared_ptr<MemoryFiles::Disk> m_disk;
    std::shared_ptr<Node> m_file;
    fs::path m_path;
    bool m_closed = false;
};

} // namespace

MemoryFiles::MemoryFiles()
    : m_disk(std::make_shared<Disk>())
{
    // The root must exist and be a folder before any call, as lookup searches its entries at once.
    m_disk->root = std::make_shared<Node>();
    m_disk->root->kind = Node::Kind::folder;
}

MemoryFiles::~MemoryFiles() = default;

// Enters the node in both maps of its folder, in place of whatever had the name. An output still
// open on a replaced file goes on writing to the old node.
void MemoryFiles::place(const fs::path& path, std::shared_ptr<Node> node)
{
    const auto parent = createFolders(path.parent_path()) ? find(m_disk->root, path.parent_path()) : nullptr;
    if (!parent)
        std::abort(); // a test that puts a file below a file
    const std::string name = path.filename().string();
    parent->entries.insert_or_assign(name, node);
    parent->durableEntries.insert_or_assign(name, std::move(node));
}

// The bytes are not charged to the space left, and write limits do not apply.
void MemoryFiles::put(const fs::path& path, std::string bytes)
{
    auto file = std::make_shared<Node>();
    file->data = bytes;
    file->durable = std::move(bytes);
    place(path, std::move(file));
}

void MemoryFiles::link(const fs::path& path, fs::path target)
{
    auto link = std::make_shared<Node>();
    link->kind = Node::Kind::link;
    link->target = std::move(target);
    place(path, std::move(link));
}

// Shows the live bytes, synced or not, and takes no notice of failReadsAfter.
std::optional<std::string> MemoryFiles::contents(const fs::path& path) const
{
    const auto node = find(m_disk->root, path);
    if (!node || node->isFolder())
        return std::nullopt;
    return node->data;
}

void MemoryFiles::setEnvironment(std::string name, std::optional<std::string> value)
{
    // An empty string sets the variable to empty; only none removes it.
    if (value)
        m_disk->environment.insert_or_assign(std::move(name), std::move(*value));
    else
        m_disk->environment.erase(name);
}

void MemoryFiles::failReadsAfter(const fs::path& path, std::size_t bytes)
{
    // The fault belongs to the node: it moves along with a rename, and a later put at the path
    // brings a new node without it. With nothing at the path, nothing happens.
    if (const auto node = find(m_disk->root, path))
        node->readFailsAfter = bytes;
}

void MemoryFiles::refuseRenames(int count)
{
    m_disk->renamesToRefuse = count;
}

void MemoryFiles::setSpaceLeft(std::optional<std::uint64_t> bytes)
{
    m_disk->spaceLeft = bytes;
}

void MemoryFiles::limitWrites(std::size_t maxBytes, int interruptEvery)
{
    // At least 1, since with 0 each non-empty write would take nothing and a caller that loops
    // until all is written would not end.
    m_disk->maxWrite = std::max<std::size_t>(maxBytes, 1);
    m_disk->interruptEvery = interruptEvery;
    m_disk->writeCalls = 0;
}

void MemoryFiles::failFolderSyncs()
{
    m_disk->folderSyncsFail = true;
}

// Faults, space left and environment variables stay as they were.
void MemoryFiles::powerCut()
{
    losePower(*m_disk->root);
}

Result<Files::Entry> MemoryFiles::stat(const fs::path& path, Links links) const
{
    const Found found = lookup(m_disk->root, path, links == Links::follow ? Last::follow : Last::own);
    if (found.loop)
        return failure("examine", path, loopOfLinks);
    const std::shared_ptr<Node>& node = found.node;
    // Nothing at the path is an answer, not an error.
    if (!node)
        return Entry {};
    if (node->isFolder())
        return Entry { Kind::folder, 0 };
    if (node->isLink())
        return Entry { Kind::other, 0 };
    return Entry { Kind::file, node->data.size() };
}

Result<std::string> MemoryFiles::read(const fs::path& path) const
{
    const Found found = lookup(m_disk->root, path, Last::follow);
    if (found.loop)
        return failure("open", path, loopOfLinks);
    const std::shared_ptr<Node>& node = found.node;
    if (!node)
        return failure("open", path, "No such file or directory");
    if (node->isFolder())
        return failure("read", path, "Is a directory");
    // A file of 10 bytes fails with a limit of 4 and is read whole with a limit of 10. The bytes
    // before the failure are not handed out.
    if (node->readFailsAfter && node->data.size() > *node->readFailsAfter)
        return failure("read", path, "Input/output error");
    return node->data;
}

Result<std::optional<fs::path>> MemoryFiles::readLink(const fs::path& path) const
{
    const Found found = lookup(m_disk->root, path, Last::own);
    if (found.loop)
        return failure("examine", path, loopOfLinks);
    if (!found.node || !found.node->isLink())
        return std::optional<fs::path> {};
    return std::optional<fs::path>(found.node->target);
}

Result<std::vector<std::string>> MemoryFiles::list(const fs::path& folder) const
{
    const Found found = lookup(m_disk->root, folder, Last::follow);
    if (found.loop)
        return failure("list", folder, loopOfLinks);
    const std::shared_ptr<Node>& node = found.node;
    if (!node)
        return failure("list", folder, "No such file or directory");
    if (!node->isFolder())
        return failure("list", folder, "Not a directory");
    std::vector<std::string> names;
    // The map keeps the names sorted, so the order is the same on each run.
    for (const auto& [name, child] : node->entries)
        names.push_back(name);
    return names;
}

// Makes all the missing folders or none: below the first new one everything is missing, so no
// later name can fail.
Status MemoryFiles::createFolders(const fs::path& folder)
{
    fs::path walked = folder.root_path();
    for (const std::string& name : components(folder)) {
        walked /= name;
        const Found found = lookup(m_disk->root, walked, Last::follow);
        if (found.loop)
            return failure("create", folder, loopOfLinks);
        if (found.node) {
            if (!found.node->isFolder())
                return failure("create", folder, "Not a directory");
            continue;
        }
        // Nothing there to follow: a link that leads nowhere still takes the name.
        if (lookup(m_disk->root, walked, Last::own).node)
            return failure("create", folder, "File exists");
        // Not null: the round before found or made this folder, or it is the root.
        const std::shared_ptr<Node> parent = find(m_disk->root, walked.parent_path());
        auto child = std::make_shared<Node>();
        child->kind = Node::Kind::folder;
        parent->entries.emplace(name, child);
        parent->durableEntries.emplace(name, std::move(child));
    }
    return success();
}

Result<Files::Created> MemoryFiles::createUnique(const fs::path& folder, std::string_view prefix)
{
    const auto parent = find(m_disk->root, folder);
    if (!parent || !parent->isFolder())
        return failure("create a temporary file in", folder, "No such file or directory");
    static constexpr std::string_view letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::string name;
    do {
        name = std::string(prefix);
        // Writes the counter in base 62, lowest digit first: 1 gives "baaaaa", 62 gives "abaaaa".
        // Names already in the folder are passed over.
        std::size_t n = ++m_disk->uniqueNames;
        for (int i = 0; i < 6; ++i, n /= letters.size())
            name.push_back(letters[n % letters.size()]);
    } while (parent->entries.contains(name));
    auto file = std::make_shared<Node>();
    // Entered in the live map only, so the name is lost in a power cut until syncFolder.
    parent->entries.emplace(name, file);
    const fs::path path = folder / name;
    return Created { path, std::make_unique<MemoryOutput>(m_disk, std::move(file), path) };
}

Status MemoryFiles::rename(const fs::path& from, const fs::path& to)
{
    // Comes before any lookup, so a rename that would fail anyway also uses up one refusal.
    if (m_disk->renamesToRefuse > 0) {
        --m_disk->renamesToRefuse;
        return failure("replace", to, "Operation not permitted");
    }
    const auto source = parentFolder(m_disk->root, "replace", from);
    if (!source)
        return Error { source.error() };
    const auto file = (*source)->entries.find(from.filename().string());
    if (file == (*source)->entries.end())
        return failure("replace", to, "No such file or directory");
    const auto target = parentFolder(m_disk->root, "replace", to);
    if (!target)
        return Error { target.error() };
    const std::string name = to.filename().string();
    if (const auto it = (*target)->entries.find(name); it != (*target)->entries.end() && it->second->isFolder())
        return failure("replace", to, "Is a directory");
    // The pointer is kept before the erase, which ends the iterator. Erasing first also lets a
    // rename onto itself work: the other order would drop the file. Durable entries are untouched,
    // so until the folders are synced a power cut brings the old names back.
    const std::shared_ptr<Node> moved = file->second;
    (*source)->entries.erase(file);
    (*target)->entries.insert_or_assign(name, moved);
    return success();
}

// The durable map may still hold the node, so before syncFolder a power cut brings the file back
// with its last synced bytes.
Status MemoryFiles::removeFile(const fs::path& path)
{
    const auto parent = parentFolder(m_disk->root, "remove", path);
    if (!parent)
        return Error { parent.error() };
    const auto it = (*parent)->entries.find(path.filename().string());
    if (it == (*parent)->entries.end())
        return failure("remove", path, "No such file or directory");
    if (it->second->isFolder())
        return failure("remove", path, "Is a directory");
    (*parent)->entries.erase(it);
    return success();
}

Status MemoryFiles::syncFolder(const fs::path& folder)
{
    if (m_disk->folderSyncsFail)
        return failure("sync", folder, "Input/output error");
    const auto node = find(m_disk->root, folder);
    if (!node || !node->isFolder())
        return failure("open", folder, "No such file or directory");
    // Covers this one folder's names, neither the bytes of its files nor the folders below.
    node->durableEntries = node->entries;
    return success();
}

std::optional<std::string> MemoryFiles::environment(std::string_view name) const
{
    const auto it = m_disk->environment.find(name);
    if (it == m_disk->environment.end())
        return std::nullopt;
    return it->second;
}

} // namespace base
