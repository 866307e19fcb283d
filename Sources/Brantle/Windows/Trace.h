#pragma once
// The program's diagnostic log: the plain-text file "trace.log" beside the
// state file, one time-stamped line per notable event, no levels. The user
// switches it off with the user-defaults Boolean "traceOff", which is read
// afresh for every line (twice: before the message is built and before it is
// written; gathered lines are written together, after one read), so a change
// made while the program runs is seen at once.
//
// A line is the local time stamp "yyyy-MM-dd HH:mm:ss.SSS" (ASCII digits,
// Gregorian calendar, whatever the user's locale), one blank, the message as
// given and a line feed. The message comes as a callable that is called at
// most once, and never while tracing is off. Messages come from TraceText,
// which keeps values from other programs on one line; `log` writes what it is
// given.
//
// The file is opened, appended to and closed for every line, or once for the
// lines logged while a `Gathering` lives (each stamped when it was logged, in
// the time zone looked up for the gathering's first line). A
// file over 1,000,000 bytes is deleted before the next write. A file error
// loses the line; the first such loss (and the first after a line was written
// again) is said in one line on standard error, so that a folder that is
// read-only or full is not silent. Main thread only; one object, made by
// Program (Brantle/Program.h) and handed to whoever writes lines; tests make
// their own.

#include "Platform/Clock.h"
#include "Platform/Defaults.h"

#include "Base/Date.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace brantle {

class Trace {
public:
    static constexpr std::string_view fileName = "trace.log";
    static constexpr std::string_view offKey = "traceOff";
    // A file larger than this is started afresh.
    static constexpr std::uintmax_t sizeLimit = 1'000'000;

    // `errors` hears that lines are lost; standard error unless a test listens.
    // An empty `url` takes every line and writes none (a run that must leave
    // the disk as it found it).
    Trace(platform::Defaults& defaults, const platform::Clock& clock, std::filesystem::path url,
        std::ostream& errors = std::cerr);

    // Beside the standard state file ("Brantle/trace.log" under the user's data
    // folder); none when there is no data folder.
    static std::optional<std::filesystem::path> standardURL();

    const std::filesystem::path& url() const { return m_url; }

    // Appends one line with the text `message()` returns.
    template <class Message> void log(Message&& message)
    {
        if (m_url.empty() || isOff())
            return;
        std::string line
            = stamp(m_clock.now(), m_gatherings > 0 && !m_gathered.empty() ? Zone::asBefore : Zone::lookedUp);
        line += ' ';
        line += std::forward<Message>(message)();
        line += '\n';
        // Gathered lines are written, and read "traceOff" again, when the
        // last gathering ends.
        if (m_gatherings > 0)
            m_gathered += line;
        else if (!isOff())
            append(line);
    }

    // While one lives, lines are kept and written together when the last one
    // ends, unless tracing is off by then: a restore's lines for each window
    // it placed open the file once.
    // Hold one only over work that does not wait.
    class Gathering {
    public:
        ~Gathering();
        Gathering(const Gathering&) = delete;
        Gathering& operator=(const Gathering&) = delete;

    private:
        friend class Trace;
        explicit Gathering(Trace& trace);
        Trace& m_trace;
    };
    [[nodiscard]] Gathering gather() { return Gathering(*this); }

    // The width of a line's time stamp, which one blank follows.
    static constexpr std::size_t stampWidth = 23;

    // The local time stamp of a line: `stampWidth` characters, such as
    // "2026-03-01 14:05:09.042", in the system's time zone looked up again (a
    // change of it is seen) or as the last stamp looked it up.
    enum class Zone { lookedUp, asBefore };
    static std::string stamp(base::Date date, Zone zone = Zone::lookedUp);

private:
    // "traceOff" set to true (or to a nonzero number). Missing or any other kind: tracing is on.
    bool isOff() const;
    void append(std::string_view line);

    platform::Defaults& m_defaults;
    const platform::Clock& m_clock;
    std::filesystem::path m_url;
    std::ostream& m_errors;
    // The last line was lost (and said so).
    bool m_failing = false;
    int m_gatherings = 0;
    std::string m_gathered;
};

} // namespace brantle
