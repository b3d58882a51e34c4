#pragma once

#include <QString>

#include <memory>

namespace velmora {

class X11Display;

// One connection to an X display for synthetic keystrokes, made at the first
// use and kept: made again while the display does not answer, and its copy
// of the keyboard mapping read again whenever the server announces a change
// (a layout switch), so each keysym keeps finding the key that carries it
// now. One thread at a time.
//
// Include only from the platform layer's .cpp files.
class X11KeyboardConnection {
public:
    // displayName: the X display ($DISPLAY when empty).
    explicit X11KeyboardConnection(QString displayName = {});
    ~X11KeyboardConnection();
    X11KeyboardConnection(const X11KeyboardConnection&) = delete;
    X11KeyboardConnection& operator=(const X11KeyboardConnection&) = delete;

    // The connection with the mapping changes announced so far taken in; a
    // closed one while the display does not answer.
    X11Display& current();

private:
    void takeMappingChanges();

    const QString displayName_;
    std::unique_ptr<X11Display> display_;
};

} // namespace velmora
