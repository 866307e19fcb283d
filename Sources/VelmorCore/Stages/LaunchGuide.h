#pragma once
// What the stage product shows at start-up and in its screen-recording
// permission row: pure decisions over what the caller knows.

#include <ostream>

namespace velmor {

struct LaunchGuide {
    enum class Guide { none, fullGuide, accessibilityPage };

    struct Launch {
        bool onboardingDone = false;
        bool hasSavedState = false;
        bool accessibilityTrusted = false;
    };

    // The full guide on a first launch (nothing done, nothing saved); later the
    // Accessibility page while access is missing, else nothing.
    static Guide decide(const Launch& launch);
};

struct ScreenRecordingRow {
    enum class State { on, off, notAllowed };

    struct Permission {
        bool previewsWanted = false;
        bool granted = false;
        bool asked = false; // asked for before
    };

    static State state(const Permission& permission);
};

void PrintTo(LaunchGuide::Guide guide, std::ostream* os);
void PrintTo(ScreenRecordingRow::State state, std::ostream* os);

} // namespace velmor
