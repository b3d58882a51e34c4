#pragma once

#include <QList>
#include <QString>

#include <memory>

struct _XDisplay;

namespace dantrel::test {

// The windows an X11 window manager manages (its _NET_CLIENT_LIST) on one
// display, as a taskbar sees them: which belong to a process, and asking
// the manager to close one, as its title bar's close button does.
class X11ClientWindows {
public:
    // `authority`: the X authority file the display's clients are given.
    X11ClientWindows(const QString& displayName, const QString& authority);
    ~X11ClientWindows();
    X11ClientWindows(const X11ClientWindows&) = delete;
    X11ClientWindows& operator=(const X11ClientWindows&) = delete;

    bool isOpen() const { return display_ != nullptr; }

    // The managed windows whose _NET_WM_PID is `processId`.
    QList<unsigned long> ofProcess(qint64 processId) const;
    // Asks the window manager to close `window` (_NET_CLOSE_WINDOW).
    bool askToClose(unsigned long window) const;

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };

    std::unique_ptr<_XDisplay, DisplayCloser> display_;
};

} // namespace dantrel::test
