#pragma once
// The quit prompt as a modal message box: "Keep your windows where they
// are?", the buttons "Keep Arrangement" (the default: Return, also Escape and
// closing the box) and "Put Them Back", and the check box "Remember my
// choice", off at first. Every text is looked up. Child names for tests:
// "keep", "putBack", "remember". Main thread; a QApplication must exist.

#include "Brantle/App/Quit/QuitPrompt.h"

#include <functional>

class QMessageBox;

namespace brantle {

class QuitAlert final : public QuitPrompt {
public:
    // Called with the box just before it runs (tests answer it from there).
    using Showing = std::function<void(QMessageBox&)>;

    // The explanation's width, device-independent pixels.
    static constexpr int informativeWidth = 380;

    explicit QuitAlert(Showing showing = {});
    Result ask() override;

private:
    Showing m_showing;
};

} // namespace brantle
