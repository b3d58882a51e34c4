/*
 * Reads Qt's state anew on each call, so no focus history is kept.
 */
#include "ApplicationFocus.h"

#include <QGuiApplication>

namespace velmora {

bool ApplicationFocus::isInFront() {
    return QGuiApplication::applicationState() == Qt::ApplicationActive &&
           QGuiApplication::focusWindow() != nullptr;
}

} // namespace velmora
