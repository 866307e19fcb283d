#include "BrantleCore/State/RestoreStore.h"

#include "Base/DataHome.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace brantle {

namespace json = base::json;
namespace fs = std::filesystem;

namespace {

std::optional<RestoreStore> inDataHome(const std::optional<fs::path>& data)
{
    if (!data)
        return std::nullopt;
    return RestoreStore(*data / RestoreStore::folderName / RestoreStore::fileName);
}

} // namespace

json::Value RestoreState::toJson() const
{
    json::Value v { { "version", version }, { "memory", memory.toJson() } };
    if (organizeUndo)
        v["organizeUndo"] = organizeUndo->toJson();
    return v;
}

base::Result<RestoreState> RestoreState::fromJson(const json::Value& value)
{
    return json::decode([&] {
        RestoreState state;
        state.version = json::asInteger<std::int64_t>(json::required(value, "version"));
        auto memory = velmor::DisplayMemory::fromJson(json::required(value, "memory"));
        if (!memory)
            throw json::DecodeError("memory: " + memory.error());
        state.memory = std::move(memory).value();
        if (const json::Value* undo = json::optional(value, "organizeUndo")) {
            auto record = OrganizeUndo::fromJson(*undo);
            if (!record)
                throw json::DecodeError("organizeUndo: " + record.error());
            state.organizeUndo = std::move(record).value();
        }
        return state;
    });
}

std::optional<RestoreStore> RestoreStore::standard(
    std::optional<std::string_view> xdgDataHome, std::optional<std::string_view> home)
{
    return inDataHome(base::dataHome(xdgDataHome, home));
}

std::optional<RestoreStore> RestoreStore::standard()
{
    return inDataHome(base::dataHome());
}

fs::path RestoreStore::unreadableURL() const
{
    fs::path copy = m_url;
    copy.replace_extension(unreadableExtension);
    return copy;
}

bool RestoreStore::setAside(std::string* error) const
{
    std::error_code ec;
    fs::remove(unreadableURL(), ec); // no older copy is fine
    fs::copy_file(m_url, unreadableURL(), fs::copy_options::overwrite_existing, ec);
    if (ec && error)
        *error = ec.message();
    return !ec;
}

namespace {

// The whole file; an error when it cannot be opened or a read fails part way
// (a stream would take such a failure for the end of the file).
std::error_code readWhole(const fs::path& url, std::string& bytes)
{
    const int fd = ::open(url.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::error_code(errno, std::generic_category());
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const std::error_code ec(errno, std::generic_category());
            ::close(fd);
            return ec;
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {};
}

} // namespace

RestoreStore::Loaded RestoreStore::load()
{
    Loaded result;
    std::error_code ec;
    const fs::file_status status = fs::status(m_url, ec);
    if (status.type() == fs::file_type::not_found) {
        result.outcome = Outcome::missing; // a dangling link counts as no file
        return result;
    }

    std::string bytes;
    if (!ec && status.type() == fs::file_type::directory)
        ec = std::make_error_code(std::errc::is_a_directory);
    if (!ec)
        ec = readWhole(m_url, bytes);
    if (ec) {
        result.outcome = Outcome::unreadable;
        result.error = ec.message();
        // Keep what cannot be read now from being lost to the next save.
        m_unreadFilePending = !setAside(nullptr);
        return result;
    }

    const auto parsed = json::parse(bytes);
    auto decoded
        = parsed ? RestoreState::fromJson(*parsed) : base::Result<RestoreState>(base::Error { parsed.error() });
    if (!decoded) {
        result.outcome = Outcome::undecodable;
        result.error = decoded.error();
        setAside(nullptr); // an error here is ignored: the next save replaces the file
        return result;
    }
    result.state = std::move(decoded).value();
    result.outcome = Outcome::loaded;
    return result;
}

namespace {

base::Status writeAtomically(const fs::path& url, const std::string& bytes)
{
    const auto failure
        = [](const std::string& what) { return base::Status(base::Error { what + ": " + std::strerror(errno) }); };

    std::string pattern = (url.parent_path() / ("." + url.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return failure("cannot create a temporary file");
    const fs::path temporary = pattern;

    const auto abandon = [&](const std::string& what) {
        const base::Status status = failure(what);
        ::close(fd);
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return status;
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon("cannot write");
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0)
        return abandon("cannot flush");
    if (::close(fd) != 0) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return failure("cannot close");
    }
    if (::rename(temporary.c_str(), url.c_str()) != 0) {
        const base::Status status = failure("cannot replace " + url.filename().string());
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return status;
    }
    return base::success();
}

} // namespace

base::Status RestoreStore::save(const RestoreState& state)
{
    std::error_code ec;
    fs::create_directories(folder(), ec);
    if (ec)
        return base::Error { "cannot create " + folder().string() + ": " + ec.message() };

    if (m_unreadFilePending) {
        std::string error;
        const bool stillThere = fs::symlink_status(m_url, ec).type() != fs::file_type::not_found;
        if (stillThere && !setAside(&error))
            return base::Error { "the state file could not be read and cannot be copied aside (" + error
                + "); it is left as it is" };
        m_unreadFilePending = false;
    }

    const json::Value value = state.toJson();
    // JSON has no form for NaN or infinity: refuse rather than write a file that
    // would not read back.
    if (!json::allFinite(value))
        return base::Error { "the state holds a number that is not finite" };
    return writeAtomically(m_url, json::write(value));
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
