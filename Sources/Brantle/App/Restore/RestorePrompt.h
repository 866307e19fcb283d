#pragma once
// The restore prompt: asks whether to move the windows a restore planned for
// the current display setup. An interface, so the restore runs in tests
// without a panel; the program's own is the floating panel in the views. The
// restore controller cannot be made without one, so a restore in the mode
// "Ask" always asks. Main thread only.

#include <functional>
#include <string>

namespace brantle {

class RestorePrompt {
public:
    // The answer: restore (true) or not now (false).
    using Answer = std::function<void(bool restore)>;

    virtual ~RestorePrompt() = default;
    // Asks about `moves` planned changes on the setup named `setupName` and
    // calls `answer` once, on the main thread, later.
    virtual void ask(int moves, const std::string& setupName, Answer answer) = 0;
};

} // namespace brantle
