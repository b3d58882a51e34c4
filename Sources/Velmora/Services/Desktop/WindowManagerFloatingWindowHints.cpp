/*
 * Applies the X11 hints when Qt runs on its xcb platform and otherwise falls back to fixed
 * answers.
 */
#include "WindowManagerFloatingWindowHints.h"

#include "VelmoraCore/Platform/X11/X11FloatingWindowHints.h"

#include <QGuiApplication>
#include <QLatin1StringView>

namespace velmora {
namespace {

bool onX11() {
    return QGuiApplication::platformName() == QLatin1StringView("xcb");
}

} // namespace

void WindowManagerFloatingWindowHints::describe(quintptr window) const {
    if (onX11()) {
        X11FloatingWindowHints::apply(window);
    }
}

bool WindowManagerFloatingWindowHints::hasCompositor() const {
    // The order matters: on another platform the X11 query is never reached.
    return !onX11() || X11FloatingWindowHints::hasCompositor();
}

} // namespace velmora
