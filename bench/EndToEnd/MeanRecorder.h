#pragma once
// A console reporter that also keeps, for the figures a benchmark program
// prints at its end, the mean real time of each benchmark over every
// repetition, by its name and arguments ("BM_Restore/100", "BM_Organize"), and
// the mean of the counters it is told of, by the benchmark's name, a blank
// and the counter's ("BM_Restore/100 own_work_ms"). Times are in the run's
// unit (milliseconds here).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class MeanRecorder : public benchmark::ConsoleReporter {
public:
    explicit MeanRecorder(std::vector<std::string> counters = {})
        : m_counters(std::move(counters))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty())
                name += "/" + run.run_name.args;
            add(name, run.GetAdjustedRealTime());
            for (const std::string& counter : m_counters) {
                if (const auto found = run.counters.find(counter); found != run.counters.end())
                    add(name + " " + counter, found->second.value);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The mean of `name`; 0 when no run of it ended without an error.
    double mean(const std::string& name) const
    {
        const auto it = m_times.find(name);
        return it == m_times.end() || it->second.second == 0 ? 0 : it->second.first / it->second.second;
    }

private:
    void add(const std::string& name, double value)
    {
        auto& [total, count] = m_times[name];
        total += value;
        ++count;
    }

    std::vector<std::string> m_counters;
    std::map<std::string, std::pair<double, int>> m_times;
};
