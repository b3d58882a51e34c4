#include "RecordingDisplayScreenSelector.h"

#include <algorithm>

namespace velmora::RecordingDisplayScreenSelector {

namespace {

// QRectF::contains() includes the right and bottom edges; a point on the edge
// shared by two screens belongs to the screen that starts there.
bool containsExcludingMaximumEdges(const QRectF& frame, QPointF point) {
    const QRectF normalized = frame.normalized();
    return point.x() >= normalized.left() && point.x() < normalized.right() &&
           point.y() >= normalized.top() && point.y() < normalized.bottom();
}

} // namespace

std::optional<qsizetype> preferredScreenIndex(QPointF point, const QList<QRectF>& frames,
                                              qsizetype fallbackIndex) {
    if (frames.isEmpty()) {
        return std::nullopt;
    }
    const auto found = std::ranges::find_if(frames, [point](const QRectF& frame) {
        return containsExcludingMaximumEdges(frame, point);
    });
    if (found != frames.end()) {
        return std::distance(frames.begin(), found);
    }
    return std::clamp<qsizetype>(fallbackIndex, 0, frames.size() - 1);
}

} // namespace velmora::RecordingDisplayScreenSelector
