/*
 * Derives the time limit and the back-off rules from the kind of scan, and writes modes as text.
 * Only the longer limit belongs to the baseline kind; a retry runs with the normal one.
 */
#include "BrantleCore/Scan/ScanMode.h"

namespace brantle {

float ScanMode::timeout() const
{
    return m_kind == Kind::baseline ? ScanTiming::baseline : ScanTiming::normal;
}

bool ScanMode::backsOffTimeouts() const
{
    switch (m_kind) {
    case Kind::normal:
        return true;
    case Kind::baseline:
        return false;
    case Kind::retry:
        // An earlier retry leaves no strike, since another attempt follows it.
        return m_final == Final::yes;
    }
    return false;
}

bool ScanMode::honorsBackoff() const
{
    // Retries and baseline scans therefore also read processes that are backed off.
    return m_kind == Kind::normal;
}

std::ostream& operator<<(std::ostream& os, ScanMode::Kind kind)
{
    switch (kind) {
    case ScanMode::Kind::retry:
        return os << "retry";
    case ScanMode::Kind::normal:
        return os << "normal";
    case ScanMode::Kind::baseline:
        return os << "baseline";
    }
    return os;
}

std::ostream& operator<<(std::ostream& os, ScanMode::Final final)
{
    return os << (final == ScanMode::Final::yes ? "final" : "not final");
}

std::ostream& operator<<(std::ostream& os, const ScanMode& mode)
{
    os << mode.kind();
    // A final retry reads "retry (final)"; the other modes print the kind alone.
    return mode.isFinal() ? os << " (final)" : os;
}

} // namespace brantle
