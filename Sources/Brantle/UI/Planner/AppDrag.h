#pragma once
// The payload of an application dragged inside the planner: plain text,
// "quorvel.app:" followed by the bundle identifier, nothing else. Rows of the
// application list and area tiles make it; the canvas reads it. Main thread.

#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QMimeData;
class QWidget;

namespace brantle::AppDrag {

inline constexpr std::string_view prefix = "quorvel.app:";

std::unique_ptr<QMimeData> makeMimeData(std::string_view bundleID);
// The bundle identifier of a payload text; none for text without the prefix.
std::optional<std::string> bundleID(const QString& text);
// Runs the drag of `bundleID` from `source` (a nested event loop until it ends).
void start(QWidget* source, std::string_view bundleID);

} // namespace brantle::AppDrag
