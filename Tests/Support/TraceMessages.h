#pragma once
// The messages a trace log holds, in order, without their time stamps: what a
// test compares after the program has traced. Reads the file afresh each time.

#include "Brantle/Windows/Trace.h"

#include <cstddef>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

// The message of one trace line: what follows its time stamp and the blank
// after it; empty for a line too short to hold a message.
inline std::string traceMessage(std::string_view line)
{
    constexpr std::size_t start = brantle::Trace::stampWidth + 1;
    return line.size() > start ? std::string(line.substr(start)) : std::string();
}

inline std::vector<std::string> traceMessages(const brantle::Trace& trace)
{
    std::vector<std::string> messages;
    std::ifstream lines(trace.url(), std::ios::binary);
    for (std::string line; std::getline(lines, line);)
        messages.push_back(traceMessage(line));
    return messages;
}
