#include "BrantleCore/Restore/RestoreMode.h"

#include "Base/CaseNames.h"

namespace brantle {

std::optional<RestoreMode> RestoreMode::fromRaw(std::string_view raw)
{
    return base::caseFromRaw<RestoreMode>(raw);
}

std::string_view RestoreMode::raw() const
{
    switch (m_case) {
    case automatic:
        return "automatic";
    case ask:
        return "ask";
    case off:
        return "off";
    }
    return "automatic";
}

std::string_view RestoreMode::title() const
{
    switch (m_case) {
    case automatic:
        return "Automatic";
    case ask:
        return "Ask";
    case off:
        return "Off";
    }
    return "Automatic";
}

ModeDecision ModeDecision::decide(RestoreMode mode, RestoreTrigger trigger, int moves)
{
    if (trigger == RestoreTrigger::manual)
        return restore;
    if (moves <= 0)
        return nothing;
    switch (mode) {
    case RestoreMode::automatic:
        return restore;
    case RestoreMode::ask:
        return ask;
    case RestoreMode::off:
        return nothing;
    }
    return nothing;
}

std::string_view ModeDecision::raw() const
{
    switch (m_case) {
    case restore:
        return "restore";
    case ask:
        return "ask";
    case nothing:
        return "nothing";
    }
    return "nothing";
}

} // namespace brantle
