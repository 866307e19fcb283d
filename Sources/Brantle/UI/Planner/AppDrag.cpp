/*
 * Packs a bundle identifier into prefixed plain text for a drag and unpacks it at the drop; both
 * directions share one prefix, so they stay in step.
 */
#include "Brantle/UI/Planner/AppDrag.h"

#include <QDrag>
#include <QMimeData>
#include <QWidget>

namespace brantle::AppDrag {

namespace {

QString prefixText()
{
    return QString::fromUtf8(prefix.data(), static_cast<qsizetype>(prefix.size()));
}

} // namespace

std::unique_ptr<QMimeData> makeMimeData(std::string_view bundleID)
{
    auto data = std::make_unique<QMimeData>();
    data->setText(prefixText() + QString::fromUtf8(bundleID.data(), static_cast<qsizetype>(bundleID.size())));
    return data;
}

std::optional<std::string> bundleID(const QString& text)
{
    if (!text.startsWith(prefixText()))
        return std::nullopt;
    // The prefix alone yields an empty identifier, not none.
    return text.mid(prefixText().size()).toStdString();
}

void start(QWidget* source, std::string_view bundleID)
{
    // The drag owns its payload and deletes itself when it ends.
    auto* drag = new QDrag(source);
    drag->setMimeData(makeMimeData(bundleID).release());
    // Targets may accept a move or a copy, with move proposed by default; the result is not used.
    drag->exec(Qt::MoveAction | Qt::CopyAction, Qt::MoveAction);
}

} // namespace brantle::AppDrag
