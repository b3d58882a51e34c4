#pragma once

#include "X11Display.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

namespace velmora {

// Brings another application's window to the front through the window
// manager, and tells once the window manager reports it active. The window
// is the first of the manager's clients (_NET_CLIENT_LIST) that names the
// process (_NET_WM_PID); the request is the _NET_ACTIVE_WINDOW client
// message, and the answer the root window's _NET_ACTIVE_WINDOW. Watches while
// the object lives. Main thread only.
class X11WindowActivation final : public QObject {
    Q_OBJECT

public:
    // None without a display, without a window of the process, or when the
    // request cannot be sent. onActive runs at most once: during this call
    // when the window is active already, else from the event loop; it must
    // not destroy this object.
    static std::unique_ptr<X11WindowActivation> request(qint32 processIdentifier,
                                                        std::function<void()> onActive,
                                                        const QString& displayName = {});
    // The same for a window known by its id, such as one of this program's
    // own: on X11 a program started again raises nothing by itself.
    static std::unique_ptr<X11WindowActivation> requestWindow(unsigned long window,
                                                              std::function<void()> onActive = {},
                                                              const QString& displayName = {});
    ~X11WindowActivation() override;

    unsigned long window() const { return window_; }

private:
    X11WindowActivation(std::unique_ptr<X11Display> display, unsigned long window,
                        std::function<void()> onActive);
    static std::unique_ptr<X11WindowActivation> activate(std::unique_ptr<X11Display> display,
                                                         unsigned long window,
                                                         std::function<void()> onActive);
    bool sendRequest();
    void readEvents();
    void reportIfActive();

    const std::unique_ptr<X11Display> display_;
    const unsigned long window_;
    std::function<void()> onActive_;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace velmora
