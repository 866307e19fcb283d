#pragma once
// The settings window's About tab: the program's icon, name and version (the
// version selectable, to copy it), what it does, where its data stays, and its
// maker. Main thread only.

#include <QWidget>

namespace platform {
class Bundle;
}

namespace brantle {

class AboutTab final : public QWidget {
    Q_OBJECT

public:
    explicit AboutTab(const platform::Bundle& bundle, QWidget* parent = nullptr);
};

} // namespace brantle
