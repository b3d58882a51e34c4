#pragma once

#include <QList>
#include <QString>

#include <optional>

struct _XDisplay;

namespace velmora::X11WindowProperties {

// Readers of what a client window declares about itself on the X server,
// shared by the platform layer's X11 files. Every reader answers none for a
// property that is absent, of another type or format than the one it reads,
// or on a window that no longer exists (the error is left to the caller's
// X11Display). Windows and atoms are Xlib's XIDs.
//
// Include only from the platform layer's .cpp files.

// The atom of name when the server knows it already; 0 otherwise (then no
// window can carry a property of that name).
unsigned long existingAtom(_XDisplay* display, const char* name);

// The first 32-bit item of a property (a CARDINAL or WINDOW).
std::optional<unsigned long> cardinal(_XDisplay* display, unsigned long window, const char* name);

// Every 32-bit item of a property (a list of windows or atoms), up to
// maximumItems.
QList<unsigned long> cardinals(_XDisplay* display, unsigned long window, const char* name,
                               long maximumItems = 4096);

// A text property in UTF-8 or Latin-1 (STRING); none when absent or empty.
std::optional<QString> text(_XDisplay* display, unsigned long window, const char* name);

// The class half of WM_CLASS ("Firefox"), else its instance half; none when
// both are empty. A value without its final zero byte reads the same.
std::optional<QString> windowClass(_XDisplay* display, unsigned long window);

// The desktop-entry id the window declares (_GTK_APPLICATION_ID, else
// _KDE_NET_WM_DESKTOP_FILE), without ".desktop".
std::optional<QString> desktopEntryId(_XDisplay* display, unsigned long window);

// The process _NET_WM_PID names, when it is a plausible process id.
std::optional<qint32> processIdentifier(_XDisplay* display, unsigned long window);

} // namespace velmora::X11WindowProperties
