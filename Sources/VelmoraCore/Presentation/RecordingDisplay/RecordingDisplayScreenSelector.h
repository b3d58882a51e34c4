#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>

#include <optional>

namespace velmora::RecordingDisplayScreenSelector {

// The index of the first screen frame that contains the point (the right and
// bottom edges excluded); otherwise the fallback index clamped into the list.
// No index when there are no screens.
std::optional<qsizetype> preferredScreenIndex(QPointF point, const QList<QRectF>& frames,
                                              qsizetype fallbackIndex);

} // namespace velmora::RecordingDisplayScreenSelector
