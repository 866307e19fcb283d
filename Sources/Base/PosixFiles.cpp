/*
 * Carries out file operations through POSIX calls and std::filesystem, and turns their failures
 * into an Error with the path and the system's reason. New content starts at createUnique, which
 * opens a fresh file and hands its descriptor to a PosixOutput. To replace a file so that it lasts
 * through a power cut, the caller writes until all bytes are taken, syncs, closes, renames over
 * the target and then calls syncFolder.
 */
#include "Base/PosixFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace base {

namespace fs = std::filesystem;

namespace {

// The default reads errno at the place of the call, so call this straight after the call that
// failed. std::filesystem reports through an error_code, whose value is passed instead.
Error failure(const std::string& what, const fs::path& path, int error = errno)
{
    return Error { "cannot " + what + " " + path.string() + ": " + std::strerror(error) };
}

// Closes the descriptor it holds when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd)
    {
    }
    // A copy would close the same number twice, and by then it may belong to another file.
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return m_fd; }
    bool isOpen() const { return m_fd >= 0; }
    // The result of close(2); 0 when it was not open.
    int reset()
    {
        const int result = m_fd >= 0 ? ::close(m_fd) : 0;
        // Makes a second reset, and the destructor after it, do nothing.
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Owns the descriptor. If it is destroyed without close, the file is closed but a failure of that
// goes unreported.
class PosixOutput final : public Files::Output {
public:
    PosixOutput(int fd, fs::path path)
        : m_fd(fd)
        , m_path(std::move(path))
    {
    }

    Result<std::size_t> writeSome(std::string_view bytes) override
    {
        // The system may take fewer bytes than asked: if 4 of 10 are taken, the caller passes the
        // other 6 next.
        const ssize_t n = ::write(m_fd.get(), bytes.data(), bytes.size());
        if (n < 0) {
            // Interrupted before any byte was written; zero tells the caller to offer the same
            // bytes again.
            if (errno == EINTR)
                return std::size_t { 0 };
            return failure("write", m_path);
        }
        return static_cast<std::size_t>(n);
    }

    Status sync() override
    {
        // Makes the file's bytes durable; its name in the folder needs syncFolder.
        if (::fsync(m_fd.get()) != 0)
            return failure("flush", m_path);
        return success();
    }

    Status close() override
    {
        // No retry on EINTR: the descriptor is gone either way on Linux.
        if (m_fd.reset() != 0)
            return failure("close", m_path);
        return success();
    }

private:
    Descriptor m_fd;
    fs::path m_path;
};

} // namespace

Result<Files::Entry> PosixFiles::stat(const fs::path& path, Links links) const
{
    struct ::stat info { };
    const int result = links == Links::follow ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result != 0) {
        // A missing folder on the way, or a file in place of one: nothing there.
        if (errno == ENOENT || errno == ENOTDIR)
            return Entry {};
        return failure("examine", path);
    }
    if (S_ISREG(info.st_mode))
        return Entry { Kind::file, static_cast<std::uint64_t>(info.st_size) };
    // With links not followed, a link is Kind::other, as are FIFOs, sockets and devices.
    return Entry { S_ISDIR(info.st_mode) ? Kind::folder : Kind::other, 0 };
}

Result<std::string> PosixFiles::read(const fs::path& path) const
{
    // Only a regular file is read: opening a FIFO waits for a writer, and a
    // device may never end. Looked at before the open, which must not block
    // either, and again on what was opened, in case it was swapped between.
    const auto notRegular = [&] { return Error { "cannot read " + path.string() + ": it is not a regular file" }; };
    struct ::stat info { };
    // A failure here is passed over, as the open below meets it again and reports it.
    if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode))
        return notRegular();
    // O_NONBLOCK keeps the open of a FIFO from waiting, O_NOCTTY keeps a terminal from becoming
    // the controlling one, and O_CLOEXEC keeps the descriptor out of programs started later.
    const Descriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.isOpen())
        return failure("open", path);
    if (::fstat(fd.get(), &info) != 0)
        return failure("examine", path);
    if (!S_ISREG(info.st_mode))
        return notRegular();
    // A stream would take a failure part way for the end of the file.
    std::string bytes;
    char buffer[1 << 16];
    for (;;) {
        // Reads until the system returns 0 and does not rely on the size from fstat, since the
        // file may grow or shrink meanwhile.
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n == 0)
            return bytes;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return failure("read", path);
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

Result<std::optional<fs::path>> PosixFiles::readLink(const fs::path& path) const
{
    struct ::stat info { };
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::optional<fs::path> {};
        return failure("examine", path);
    }
    if (!S_ISLNK(info.st_mode))
        return std::optional<fs::path> {};
    std::error_code ec;
    // Gives the target as the link holds it: a relative one stays relative to the link's folder.
    fs::path held = fs::read_symlink(path, ec);
    if (ec)
        return failure("read the link", path, ec.value());
    return std::optional<fs::path>(std::move(held));
}

Result<std::vector<std::string>> PosixFiles::list(const fs::path& folder) const
{
    std::error_code ec;
    std::vector<std::string> names;
    // A failed increment sets ec and ends the loop, so ec must be checked afterwards or a partial
    // list would pass for a whole one. The order of names is unspecified.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    if (ec)
        return failure("list", folder, ec.value());
    return names;
}

Status PosixFiles::createFolders(const fs::path& folder)
{
    std::error_code ec;
    // A folder that is already there is no error.
    fs::create_directories(folder, ec);
    if (ec)
        return failure("create", folder, ec.value());
    return success();
}

Result<Files::Created> PosixFiles::createUnique(const fs::path& folder, std::string_view prefix)
{
    // mkostemp needs the six X at the end and overwrites them in place, so the string must be
    // writable and holds the real name afterwards.
    std::string pattern = (folder / (std::string(prefix) + "XXXXXX")).string();
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return failure("create a temporary file in", folder);
    fs::path path(pattern);
    // The output gets its own copy of the path, as the original is moved out on the next line.
    auto output = std::make_unique<PosixOutput>(fd, path);
    return Created { std::move(path), std::move(output) };
}

Status PosixFiles::rename(const fs::path& from, const fs::path& to)
{
    // Replaces an existing target in one step, so others see the old file or the new one. It fails
    // across file systems.
    if (::rename(from.c_str(), to.c_str()) != 0)
        return failure("replace", to);
    return success();
}

Status PosixFiles::removeFile(const fs::path& path)
{
    // Removes a link itself, not what it leads to.
    if (::unlink(path.c_str()) != 0)
        return failure("remove", path);
    return success();
}

Status PosixFiles::syncFolder(const fs::path& folder)
{
    // fsync needs a descriptor, and a folder can only be opened for reading.
    const Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isOpen())
        return failure("open", folder);
    // EINVAL: the file system keeps no folder data to sync.
    if (::fsync(fd.get()) != 0 && errno != EINVAL)
        return failure("sync", folder);
    return success();
}

std::optional<std::string> PosixFiles::environment(std::string_view name) const
{
    // The view need not end in a null byte, hence the copy of the name. The value is copied as
    // well, since a later change to the environment may invalidate the pointer.
    const char* value = std::getenv(std::string(name).c_str());
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace base
