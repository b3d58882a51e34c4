/*
 * Fits a window into a screen's free area by working on its framed size. The frame is taken off
 * the area to find the size, added back to find the position, and removed again from the result.
 * Width and height pass through the same two helpers independently.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace velmora {
namespace {

// `length` within [least, preferred], as far as `room` allows.
int fitted(int preferred, int least, int room) {
    // std::clamp needs a lower bound no higher than its upper one, hence the min. With preferred
    // 800 and least 600, a room of 700 gives 700, while a room of 500 gives 600.
    return std::clamp(room, std::min(least, preferred), preferred);
}

// The start of a span of `length` centred on the span from `overStart` of
// `overLength`, moved into [start, start + room) where it fits, else to
// `start`.
int placedStart(int overStart, int overLength, int length, int start, int room) {
    if (length >= room) {
        return start;
    }
    // The early return keeps the upper bound at or above start. A span of 400 over one of 1000
    // from 900 centres at 1200; in a room of 1500 from 0 it moves back to 1100.
    return std::clamp(overStart + (overLength - length) / 2, start, start + room - length);
}

} // namespace

QRect WindowPlacement::geometry(QSize preferred, QSize least, const QRect& freeArea,
                                const QMargins& frame, std::optional<QRect> owner) {
    const QSize room = freeArea.size().shrunkBy(frame);
    const QSize size(fitted(preferred.width(), least.width(), room.width()),
                     fitted(preferred.height(), least.height(), room.height()));
    const QSize framed = size.grownBy(frame);
    const QRect over = owner ? *owner : freeArea;
    const QPoint topLeft(
        placedStart(over.left(), over.width(), framed.width(), freeArea.left(), freeArea.width()),
        placedStart(over.top(), over.height(), framed.height(), freeArea.top(), freeArea.height()));
    return QRect(topLeft, framed).marginsRemoved(frame);
}

QSize WindowPlacement::leastSize(QSize wanted, const QRect& freeArea, const QMargins& frame) {
    return wanted.boundedTo(freeArea.size().shrunkBy(frame));
}

QRect WindowPlacement::freeAreaAt(QPoint point) {
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QRect WindowPlacement::freeArea(const QWidget& window) {
    const QScreen* screen =
        window.screen() != nullptr ? window.screen() : QGuiApplication::primaryScreen();
    return screen != nullptr ? screen->availableGeometry() : QRect();
}

QMargins WindowPlacement::frame(const QWidget& window) {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr || !window.isVisible()) {
        return frameEstimate;
    }
    // Null margins count as not framed yet, so they give the estimate too.
    const QMargins margins = handle->frameMargins();
    return margins.isNull() ? frameEstimate : margins;
}

} // namespace velmora
