#include "SharedUI/MenuButton.h"

#include <QMenu>
#include <QPushButton>
#include <QStyle>

namespace brantle {

namespace {

// The style centres the title in the room left of the arrow; a gap between
// the two keeps a long title from touching it.
class MenuPushButton final : public QPushButton {
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override
    {
        QSize size = QPushButton::sizeHint();
        size.rwidth() += 2 * style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, this);
        return size;
    }
    QSize minimumSizeHint() const override { return sizeHint(); }
};

} // namespace

QPushButton* menuButton(const QString& title, QWidget* parent)
{
    auto* button = new MenuPushButton(title, parent);
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setMenu(new QMenu(button));
    return button;
}

} // namespace brantle
