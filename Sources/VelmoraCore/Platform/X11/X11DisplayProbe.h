#pragma once

#include <QString>

#include <memory>

namespace velmora {

class X11Display;

// Whether an X server answers, asked before any window is made. The
// connection stays open as long as the probe: kept until the application
// object has connected, it spares a server that resets when its last client
// leaves from resetting just as the windows' connection arrives, which the
// server would then refuse.
class X11DisplayProbe {
public:
    // Connects to displayName ($DISPLAY when empty).
    explicit X11DisplayProbe(const QString& displayName = {});
    ~X11DisplayProbe();
    X11DisplayProbe(const X11DisplayProbe&) = delete;
    X11DisplayProbe& operator=(const X11DisplayProbe&) = delete;

    bool answers() const;
    // Whether an X server listens at the display's local socket although
    // the connection failed: the server refused it (most often an
    // authorisation it did not accept, a wrong XAUTHORITY). False for a
    // display that answers, or one on another host.
    bool refused() const { return refused_; }

private:
    std::unique_ptr<X11Display> display_;
    bool refused_ = false;
};

} // namespace velmora
