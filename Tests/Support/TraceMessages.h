#pragma once
// The messages a trace log holds, in order, without their time stamps: what a
// test compares after the program has traced. Reads the file afresh each time.

#include "Brantle/Windows/Trace.h"

#include "Base/Date.h"

#include <fstream>
#include <string>
#include <vector>

inline std::vector<std::string> traceMessages(const brantle::Trace& trace)
{
    // Every line starts with a stamp of the same length and one blank.
    const std::size_t stampLength = brantle::Trace::stamp(base::Date(0)).size() + 1;
    std::vector<std::string> messages;
    std::ifstream lines(trace.url(), std::ios::binary);
    for (std::string line; std::getline(lines, line);)
        messages.push_back(line.substr(stampLength));
    return messages;
}
