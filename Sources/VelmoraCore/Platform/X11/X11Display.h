#pragma once

#include <QString>

struct _XDisplay;

namespace velmora {

// One short-lived Xlib connection for the platform layer's X11 files, closed
// when the object goes. While any is open, a protocol error on one of these
// connections (a window that vanished between two requests, a property that
// was never there) is only noted, never the end of the program as Xlib's
// default handler would have it; errors on other connections go on to the
// handler that was there before. A broken connection ends on the
// program's road for a lost display (X11ConnectionLossHandler).
//
// Include only from the platform layer's .cpp files.
class X11Display {
public:
    // Connects to displayName ($DISPLAY when empty). Never fails: without a
    // server isOpen() is false.
    explicit X11Display(const QString& displayName = {});
    ~X11Display();
    X11Display(const X11Display&) = delete;
    X11Display& operator=(const X11Display&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    _XDisplay* get() const { return display_; }

    // Whether the server reported an error for this connection since the
    // last call, after waiting for every request sent so far.
    bool takeError();

private:
    _XDisplay* display_ = nullptr;
};

// Whether the server behind display offers the XTest extension (synthetic
// key presses).
bool offersXTest(_XDisplay* display);

} // namespace velmora
