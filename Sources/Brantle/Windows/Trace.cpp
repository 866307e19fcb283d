/*
 * Formats time stamps and appends text to a log file in the state store's folder, opening and
 * closing the file for each append. While Gathering objects live they are counted, and the text
 * gathered meanwhile goes out in one append when the last of them ends. `append` does not look at
 * the off switch itself, so its callers must. A failed write is not returned to the caller but
 * reported on the error stream.
 */
#include "Brantle/Windows/Trace.h"

#include "BrantleCore/State/RestoreStore.h"

#include "Base/Numbers.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <ctime>
#include <system_error>
#include <utility>

namespace brantle {

namespace {

// Appends `value` in decimal with at least `width` digits, zero-padded.
void digits(std::string& out, long long value, int width)
{
    if (value < 0) {
        out += '-';
        value = -value;
    }
    char buffer[24];
    int length = 0;
    // Runs at least once so that zero yields a digit. Digits come out lowest first and are copied
    // back in reverse: 7 with width 3 becomes two pad zeros, then 7.
    do {
        buffer[length++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int pad = length; pad < width; ++pad)
        out += '0';
    while (length > 0)
        out += buffer[--length];
}

// The stamp of a date the calendar cannot show.
constexpr std::string_view unknownStamp = "0000-00-00 00:00:00.000";
// Both kinds of stamp must have the same width, or the text after them would not line up.
static_assert(unknownStamp.size() == Trace::stampWidth);

// Writes everything or gives up; false on any error.
bool writeAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take only part of the bytes; the loop goes on with the rest.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

Trace::Trace(
    platform::Defaults& defaults, const platform::Clock& clock, std::filesystem::path url, std::ostream& errors)
    : m_defaults(defaults)
    , m_clock(clock)
    , m_url(std::move(url))
    , m_errors(errors)
{
}

Trace::Gathering::Gathering(Trace& trace)
    : m_trace(trace)
{
    ++m_trace.m_gatherings;
}

Trace::Gathering::~Gathering()
{
    // The count drops even when there is nothing to write. With two nested gatherings the inner
    // end takes it from 2 to 1 and leaves the text for the outer one.
    if (--m_trace.m_gatherings > 0 || m_trace.m_gathered.empty())
        return;
    // The buffer is emptied before the switch is tested, so text gathered while tracing is off is
    // dropped and does not turn up in a later append.
    const std::string lines = std::exchange(m_trace.m_gathered, {});
    if (!m_trace.isOff())
        m_trace.append(lines);
}

std::optional<std::filesystem::path> Trace::standardURL()
{
    const std::optional<RestoreStore> store = RestoreStore::standard();
    if (!store)
        return std::nullopt;
    return store->folder() / fileName;
}

std::string Trace::stamp(base::Date date, Zone zone)
{
    // Whole microseconds first, so a date stored as ...0.041999 still shows .042.
    const double unix = date.secondsSinceReference + base::unixToReferenceOffset;
    // floor keeps the fraction from 0 up to 1 for dates before 1970 too: -0.25 becomes second -1
    // and 750000 microseconds.
    const double whole = std::floor(unix);
    long long micros = std::llround((unix - whole) * 1e6);
    // Rounding can fill the second: a fraction of 0.9999997 gives 1000000 microseconds, which must
    // show as the next second with .000.
    const std::optional<std::time_t> seconds = base::toInteger<std::time_t>(micros >= 1'000'000 ? whole + 1 : whole);
    if (micros >= 1'000'000)
        micros -= 1'000'000;
    std::tm local {};
    // The time zone as it is now (TZ may have changed since the last line).
    if (zone == Zone::lookedUp)
        ::tzset();
    if (!seconds || !::localtime_r(&*seconds, &local))
        return std::string(unknownStamp);
    std::string text;
    text.reserve(stampWidth);
    digits(text, static_cast<long long>(local.tm_year) + 1900, 4);
    text += '-';
    digits(text, local.tm_mon + 1, 2);
    text += '-';
    digits(text, local.tm_mday, 2);
    text += ' ';
    digits(text, local.tm_hour, 2);
    text += ':';
    digits(text, local.tm_min, 2);
    text += ':';
    digits(text, local.tm_sec, 2);
    text += '.';
    // Cut, not rounded, so 999999 microseconds show as .999 and the field never needs a fourth
    // digit.
    digits(text, micros / 1000, 3);
    return text;
}

bool Trace::isOff() const
{
    // A missing value, or one that is neither a boolean nor a number, leaves tracing on; a number
    // other than zero turns it off.
    const std::optional<platform::DefaultsValue> value = m_defaults.object(offKey);
    if (!value)
        return false;
    if (const bool* flag = value->get<bool>())
        return *flag;
    if (const std::int64_t* number = value->get<std::int64_t>())
        return *number != 0;
    if (const double* number = value->get<double>())
        return *number != 0;
    return false;
}

void Trace::append(std::string_view line)
{
    std::error_code error;
    // The size is tested before the append, so the file may pass the limit by one append. The next
    // one then removes it, and the open below, which does not create files, fails and leads to a
    // fresh file.
    const std::uintmax_t size = std::filesystem::file_size(m_url, error);
    if (!error && size > sizeLimit)
        std::filesystem::remove(m_url, error);

    // O_NONBLOCK keeps the open from hanging when the path is a pipe that nobody reads.
    int fd = ::open(m_url.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // No file yet, or one that cannot be opened for writing: start one holding this line.
        std::filesystem::create_directories(m_url.parent_path(), error);
        fd = ::open(m_url.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0644);
    }
    // errno is saved here because close may overwrite it.
    const int failure = fd < 0 ? errno : writeAll(fd, line) ? 0 : errno;
    if (fd >= 0)
        ::close(fd);
    // Only the first failure of a run is reported; a successful append resets the flag, so a later
    // failure is reported again.
    if (failure != 0 && !m_failing)
        m_errors << "brantle: cannot write the trace log " << m_url.string() << ": " << std::strerror(failure)
                 << "; trace lines are lost until it can be written\n"
                 << std::flush;
    m_failing = failure != 0;
}

} // namespace brantle
