#pragma once
// The kind of a window scan and what follows from it: the accessibility time
// limit per call (seconds) and how the scan treats back-off.

#include <ostream>

namespace brantle {

// Accessibility time limits per call, in seconds.
struct ScanTiming {
    static constexpr float normal = 0.25f;
    static constexpr float baseline = 1.0f;
};

class ScanMode {
public:
    enum class Kind { retry, normal, baseline };
    // Whether a retry is the last one: only the last records its time-outs as back-off strikes.
    enum class Final { no, yes };

    // A re-read of processes still missing after the baseline scan.
    static ScanMode retry(Final final) { return ScanMode(Kind::retry, final); }
    static ScanMode normal() { return ScanMode(Kind::normal, Final::no); }
    // A full scan with the longer time limit, made when the restore engine starts or resumes watching.
    static ScanMode baseline() { return ScanMode(Kind::baseline, Final::no); }

    Kind kind() const { return m_kind; }
    // False unless the kind is `retry`.
    bool isFinal() const { return m_final == Final::yes; }

    float timeout() const;
    // Whether a time-out during this scan is recorded as a back-off strike.
    bool backsOffTimeouts() const;
    // Whether processes inside their back-off period are skipped.
    bool honorsBackoff() const;

    friend bool operator==(const ScanMode&, const ScanMode&) = default;
    friend std::ostream& operator<<(std::ostream& os, Kind kind);
    friend std::ostream& operator<<(std::ostream& os, Final final);
    friend std::ostream& operator<<(std::ostream& os, const ScanMode& mode);

private:
    ScanMode(Kind kind, Final final)
        : m_kind(kind)
        , m_final(final)
    {
    }

    Kind m_kind;
    Final m_final;
};

} // namespace brantle
