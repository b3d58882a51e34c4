/*
 * Fits the preferred size into the free area by placing the framed rectangle first and taking the
 * frame off at the end.
 */
#include "OnboardingWindowPlacement.h"

#include <algorithm>

namespace velmora {

QRect OnboardingWindowPlacement::geometry(QSize preferred, int minimumHeight, const QRect& freeArea,
                                          const QMargins& frame) {
    const int room = freeArea.height() - frame.top() - frame.bottom();
    // The inner min keeps the lower bound from exceeding the upper one, which std::clamp requires.
    const int height =
        std::clamp(room, std::min(minimumHeight, preferred.height()), preferred.height());
    QRect framed(QPoint(), QSize(preferred.width(), height).grownBy(frame));
    framed.moveCenter(freeArea.center());
    framed.moveTop(std::max(framed.top(), freeArea.top()));
    return framed.marginsRemoved(frame);
}

} // namespace velmora
