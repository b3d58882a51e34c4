#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <chrono>
#include <optional>

struct _XDisplay;

namespace dantrel::test {

// Makes client windows on an X server of the tests with the properties
// applications declare about themselves, and can stand in for a window
// manager's own announcements on the root window. Windows live as long as
// this object's connection.
class X11TestWindows {
public:
    // The type a window declares in _NET_WM_WINDOW_TYPE.
    enum class Type { unset, normal, dialog, dock };

    // What an application sets on one of its top-level windows.
    struct Declaration {
        QByteArray instance;
        QByteArray className;
        std::optional<QByteArray> applicationId; // _GTK_APPLICATION_ID
        Type type = Type::normal;
        bool skipTaskbar = false;
        std::optional<qint32> processIdentifier;
        QByteArray title;
    };

    explicit X11TestWindows(const QString& displayName);
    ~X11TestWindows();
    X11TestWindows(const X11TestWindows&) = delete;
    X11TestWindows& operator=(const X11TestWindows&) = delete;

    bool isOpen() const { return display_ != nullptr; }
    unsigned long rootWindow() const;
    unsigned long atom(const char* name) const;

    // An unmapped top-level window without properties.
    unsigned long makeWindow() const;
    // A window with the declaration's properties, mapped (a window manager
    // then lists it as its client).
    unsigned long map(const Declaration& declaration) const;
    void destroy(unsigned long window) const;

    // Raw properties, written as given: type is an atom name ("UTF8_STRING",
    // "CARDINAL", ...).
    void setText(unsigned long window, const char* property, const char* type,
                 const QByteArray& value) const;
    void setNumbers(unsigned long window, const char* property, const char* type,
                    const QList<unsigned long>& values) const;
    void setNumber(unsigned long window, const char* property, const char* type,
                   unsigned long value) const;
    void setAtoms(unsigned long window, const char* property, const QList<QByteArray>& names) const;
    void setClass(unsigned long window, const QByteArray& instance,
                  const QByteArray& className) const;

    // Plays the window manager: publishes window as the active one.
    void activate(unsigned long window) const;
    // Asks the running window manager to activate window (an EWMH client
    // message), as a pager does; the manager answers on its own time.
    void requestActivation(unsigned long window) const;
    // The windows the window manager lists as its clients now.
    QList<unsigned long> clientList() const;
    // Whether a window manager has announced itself on the root window.
    bool hasWindowManager() const;
    // Waits until a window manager manages the windows mapped from now on:
    // one that has announced itself may still be starting up, and openbox
    // drops the requests that arrive meanwhile. A probe window is mapped
    // until the manager lists it, and is gone again when this returns.
    bool waitForWindowManager(std::chrono::milliseconds timeout) const;
    // The window the window manager publishes as active now (0 for none).
    unsigned long activeWindow() const;

    // Waits until the server has handled every request sent so far.
    void sync() const;

private:
    _XDisplay* display_ = nullptr;
};

} // namespace dantrel::test
