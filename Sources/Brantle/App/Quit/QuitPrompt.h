#pragma once
// The quit prompt: asks, modally, whether to keep the windows where
// auto-organize put them or to put them back before quitting, with a "Remember
// my choice" box. An interface, so the quit handling runs in tests without a
// dialog; the program's own is a message box. Main thread only.

#include "BrantleCore/Organize/QuitRule.h"

namespace brantle {

class QuitPrompt {
public:
    struct Result {
        QuitAnswer answer = QuitAnswer::keepArrangement;
        QuitRule::Remember remember = QuitRule::Remember::no;
    };

    virtual ~QuitPrompt() = default;
    // Returns once the user has answered.
    virtual Result ask() = 0;
};

} // namespace brantle
