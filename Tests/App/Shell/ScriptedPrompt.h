// A quit prompt that answers as the test tells it and counts its showings, and
// the organize date the quit tests store as the kept arrangement.
#pragma once

#include "Base/Date.h"
#include "Brantle/App/Quit/QuitPrompt.h"

#include <functional>

namespace quit_test {

inline const base::Date organized(757382400.125);

class ScriptedPrompt final : public brantle::QuitPrompt {
public:
    Result ask() override
    {
        ++shown;
        if (whileShown)
            whileShown();
        return answer;
    }
    Result answer;
    int shown = 0;
    // Runs while the prompt is open, as the events its modal loop delivers do.
    std::function<void()> whileShown;
};

} // namespace quit_test
