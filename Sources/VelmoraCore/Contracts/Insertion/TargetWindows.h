#pragma once

#include <QObject>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace velmora {

// The desktop's windows as a paste meets them: bringing the target
// application's window to the front before its keystroke, and whether the
// window with the keyboard focus is an X11 one (the only kind XTest
// keystrokes reach). The composition root hands in the desktop's own.
// Main thread only.
class TargetWindows {
public:
    virtual ~TargetWindows() = default;

    // Asks for the window of the process to become active and calls
    // onActive (at most once, possibly during the call) when it is; the
    // request is watched while the returned object lives. Null when the
    // process has no window to ask for or the request cannot be sent.
    virtual std::unique_ptr<QObject> activate(qint32 processIdentifier,
                                              std::function<void()> onActive) = 0;
    virtual bool focusedWindowIsX11() const = 0;
};

} // namespace velmora
