#pragma once

#include <QString>
#include <QStringList>

struct _XDisplay;

namespace velmora::test {

// A user at the keyboard of a test X server: a focused window that writes
// down every key event it receives ("press space", "release Alt_L"), and
// XTest to press and release keys, named by their keysyms ("Alt_L", "z").
// The server repeats no held key unless a test asks for it.
class X11KeyboardSession {
public:
    explicit X11KeyboardSession(const QString& displayName);
    ~X11KeyboardSession();
    X11KeyboardSession(const X11KeyboardSession&) = delete;
    X11KeyboardSession& operator=(const X11KeyboardSession&) = delete;

    bool isOpen() const { return display_ != nullptr; }

    void press(const char* key);
    void release(const char* key);
    void tap(const char* key);
    // Presses the keys in order and releases them in reverse.
    void tapChord(std::initializer_list<const char*> keys);
    // From now on a held key repeats after delay, every interval.
    void repeatHeldKeys(int delayMilliseconds, int intervalMilliseconds);
    // Reads the server's keyboard layout again (after a layout change).
    void refreshLayout();
    // The key that carries the keysym in the layout the session knows.
    int keycodeOf(const char* key) const;

    // Every key event the window received so far, oldest first.
    const QStringList& received();

private:
    void send(const char* key, bool isPress);

    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
    QStringList received_;
};

// Another program that holds Alt+Space on the server, as long as it lives.
class X11RivalGrab {
public:
    explicit X11RivalGrab(const QString& displayName);
    ~X11RivalGrab();
    X11RivalGrab(const X11RivalGrab&) = delete;
    X11RivalGrab& operator=(const X11RivalGrab&) = delete;

private:
    _XDisplay* display_ = nullptr;
};

} // namespace velmora::test
