#pragma once
// What the views' tests check on a view as it is painted, where a picture of it
// is saved to be looked at as well: that the picture holds more than its
// background, that every text shows whole, where two pictures of one view
// differ, and whether a picture of our own drawings is the one kept in the
// repository. Sizes are the widgets' device-independent pixels; pictures are
// compared in their own pixels. Main thread, with a QApplication.

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace view_checks {

namespace detail {

inline std::string describe(const QWidget& widget, const QString& text)
{
    return std::string(widget.metaObject()->className()) + " \"" + text.toStdString() + "\"";
}

inline std::string size(QSize size)
{
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The room a text needs that `widget` does not have, if any.
inline std::optional<std::string> tooSmall(const QWidget& widget)
{
    QSize needed = widget.sizeHint();
    if (const auto* label = qobject_cast<const QLabel*>(&widget); label && label->wordWrap())
        needed = QSize(label->width(), label->heightForWidth(label->width()));
    if (needed.width() <= widget.width() && needed.height() <= widget.height())
        return std::nullopt;
    return "needs " + size(needed) + ", has " + size(widget.size());
}

// The first ancestor of `widget` that cuts part of it off, up to `root` or
// to a scroll area's viewport, whose content scrolls into view.
inline std::optional<std::string> cutOff(const QWidget& widget, const QWidget& root)
{
    if (&widget == &root)
        return std::nullopt;
    for (const QWidget* ancestor = widget.parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const auto* scroll = qobject_cast<const QAbstractScrollArea*>(ancestor->parentWidget());
        if (scroll && scroll->viewport() == ancestor)
            break;
        const QRect placed(widget.mapTo(ancestor, QPoint(0, 0)), widget.size());
        if (!ancestor->rect().contains(placed))
            return std::string("outside its ") + ancestor->metaObject()->className();
        if (ancestor == &root)
            break;
    }
    return std::nullopt;
}

} // namespace detail

// "x,y widthxheight", for messages.
inline std::string text(const QRect& rect)
{
    return std::to_string(rect.x()) + "," + std::to_string(rect.y()) + " " + detail::size(rect.size());
}

// The texts under `root` (itself included) that do not show whole, as laid out
// now: a visible label or button smaller than its text needs, or partly outside
// one of its ancestors. Each as `<class> "<text>": <why>`. Label classes of our
// own (an eliding label) lay their text out themselves and are left out.
inline std::vector<std::string> cutTexts(const QWidget& root)
{
    std::vector<std::string> cut;
    QList<const QWidget*> widgets { &root };
    widgets.append(root.findChildren<const QWidget*>());
    for (const QWidget* widget : widgets) {
        if (widget != &root && !widget->isVisibleTo(&root))
            continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (widget->metaObject() != &QLabel::staticMetaObject)
                continue;
            text = label->text();
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        }
        if (text.isEmpty())
            continue;
        for (const auto& why : { detail::tooSmall(*widget), detail::cutOff(*widget, root) }) {
            if (why)
                cut.push_back(detail::describe(*widget, text) + ": " + *why);
        }
    }
    return cut;
}

// Whether the picture shows nothing but its background: with fewer than three
// colours no text or drawing was painted on it.
inline bool blank(const QImage& picture)
{
    std::set<QRgb> colours;
    for (int y = 0; y < picture.height() && colours.size() < 3; ++y) {
        for (int x = 0; x < picture.width() && colours.size() < 3; ++x)
            colours.insert(picture.pixel(x, y));
    }
    return colours.size() < 3;
}

// The smallest rectangle that holds every pixel where two pictures differ by
// more than `tolerance` in a channel, in the device-independent pixels of the
// widget they show; empty when they are alike. Pictures of two sizes differ
// everywhere.
inline QRect changed(const QImage& before, const QImage& after, int tolerance = 0)
{
    const qreal ratio = after.devicePixelRatio();
    if (before.size() != after.size())
        return QRect(QPoint(0, 0), before.deviceIndependentSize().expandedTo(after.deviceIndependentSize()).toSize());
    const QImage a = before.convertToFormat(QImage::Format_ARGB32);
    const QImage b = after.convertToFormat(QImage::Format_ARGB32);
    const auto apart = [tolerance](QRgb p, QRgb q) {
        return std::abs(qRed(p) - qRed(q)) > tolerance || std::abs(qGreen(p) - qGreen(q)) > tolerance
            || std::abs(qBlue(p) - qBlue(q)) > tolerance || std::abs(qAlpha(p) - qAlpha(q)) > tolerance;
    };
    QRect area;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (apart(a.pixel(x, y), b.pixel(x, y)))
                area |= QRect(x, y, 1, 1);
        }
    }
    if (area.isEmpty())
        return area;
    return QRectF(area.x() / ratio, area.y() / ratio, area.width() / ratio, area.height() / ratio).toAlignedRect();
}

// Saves a picture of `widget` as laid out now as "<name>.png" in `folder`, to
// be looked at, and checks what every picture of a view must show: something
// painted, and each of its texts whole. Returns the picture.
inline QImage savePicture(QWidget& widget, const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    // Grabbing lays out a widget that was never shown; its texts are measured after.
    const QImage picture = widget.grab().toImage();
    EXPECT_TRUE(picture.save(folder + "/" + name + ".png")) << name.toStdString();
    EXPECT_FALSE(blank(picture)) << name.toStdString() << ": nothing painted";
    EXPECT_EQ(cutTexts(widget), std::vector<std::string>()) << name.toStdString() << ": texts cut";
    return picture;
}

// Whether `picture` is the one kept at `reference`, allowing antialiasing's
// small differences (`tolerance` in each channel). Where it is not, says how,
// and leaves the new picture beside the saved ones, "<name>.png" in `folder`,
// to replace the reference when the change was meant.
inline ::testing::AssertionResult matchesReference(
    const QImage& picture, const QString& reference, const QString& folder, const QString& name, int tolerance)
{
    QDir().mkpath(folder);
    const QString drawn = folder + "/" + name + ".png";
    picture.save(drawn);
    const QImage kept(reference);
    if (kept.isNull())
        return ::testing::AssertionFailure() << "no reference picture at " << reference.toStdString();
    const QRect area = changed(kept, picture, tolerance);
    if (area.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << drawn.toStdString() << " differs from " << reference.toStdString()
                                         << " within " << text(area)
                                         << "; if the drawing was meant to change, copy it over the reference";
}

} // namespace view_checks
