/*
 * Answers what a scan of a given kind may do: how long a call may take, whether its time-outs
 * count as strikes and whether back-off is respected. Here the final flag is a plain bool, and one
 * operator prints kind and flag together.
 */
#include "BrantleCore/ScanMode.h"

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
        // Only the last retry counts its time-outs.
        return m_final;
    }
    return false;
}

bool ScanMode::honorsBackoff() const
{
    return m_kind == Kind::normal;
}

std::ostream& operator<<(std::ostream& os, const ScanMode& mode)
{
    switch (mode.kind()) {
    case ScanMode::Kind::retry:
        return os << (mode.isFinal() ? "retry (final)" : "retry");
    case ScanMode::Kind::normal:
        return os << "normal";
    case ScanMode::Kind::baseline:
        return os << "baseline";
    }
    return os;
}

} // namespace brantle
