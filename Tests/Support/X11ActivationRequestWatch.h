#pragma once

#include <QString>

#include <chrono>
#include <memory>
#include <set>

struct _XDisplay;

namespace dantrel::test {

// Notes the requests to activate a window (_NET_ACTIVE_WINDOW client
// messages) that clients of an X server send its window manager, from the
// moment it is made: a test can wait until a program has asked for what it
// asks at start-up before it changes the focus itself.
class X11ActivationRequestWatch {
public:
    explicit X11ActivationRequestWatch(const QString& displayName = {});
    ~X11ActivationRequestWatch();
    X11ActivationRequestWatch(const X11ActivationRequestWatch&) = delete;
    X11ActivationRequestWatch& operator=(const X11ActivationRequestWatch&) = delete;

    bool isOpen() const { return display_ != nullptr; }

    // Whether a request to activate window has been sent since the watch
    // began, waiting for one until timeout has passed.
    bool waitForRequest(unsigned long window, std::chrono::milliseconds timeout);

private:
    struct DisplayCloser {
        void operator()(_XDisplay* display) const;
    };

    void readRequests();

    std::unique_ptr<_XDisplay, DisplayCloser> display_;
    unsigned long activeWindowAtom_ = 0;
    std::set<unsigned long> requested_;
};

} // namespace dantrel::test
