#pragma once

#include <functional>

struct _XDisplay;

namespace velmora {

// What the program does when the X server goes away under it. Xlib tells of
// a broken connection (the server died, its socket closed) through one
// handler for the whole process and by default ends the process with
// exit(), on whichever thread noticed, while the others go on running.
// While this object lives, that handler calls onLoss instead, for every
// Xlib connection of the process: the windows' own, which Qt's X11 platform
// opens, and the platform layer's (X11Display). onLoss is not meant to
// return (it saves what it can and ends the process); should it return,
// the handler that was there before runs. The platform layer's connections
// also name the same road as their own exit (where libX11 has
// XSetIOErrorExitHandler, 1.7 and later), so a handler another library puts
// in front later still ends there for them.
//
// One at a time; made on the main thread once the application object (whose
// X11 platform puts its own handler in place) exists. onLoss may be called
// on any thread that uses Xlib.
class X11ConnectionLossHandler {
public:
    explicit X11ConnectionLossHandler(std::function<void()> onLoss);
    ~X11ConnectionLossHandler();
    X11ConnectionLossHandler(const X11ConnectionLossHandler&) = delete;
    X11ConnectionLossHandler& operator=(const X11ConnectionLossHandler&) = delete;

    // Names the loss road as display's exit on a broken connection; for
    // X11Display. Without a handler alive, the exit is Xlib's: exit(1).
    static void watch(_XDisplay* display);

private:
    const std::function<void()> onLoss_;
    int (*previous_)(_XDisplay*) = nullptr;
};

} // namespace velmora
