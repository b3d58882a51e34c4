#pragma once

#include <QLatin1StringView>
#include <QString>

namespace velmora {

// Opens a file in its default application, a folder in the file manager or
// a web address in the browser, through the desktop's opener (xdg-open).
// Nothing waits: the opener is reaped on a thread of its own, since it may
// stay until the application it started returns.
class DesktopOpener {
public:
    static constexpr QLatin1StringView defaultOpener{"xdg-open"};

    DesktopOpener() = delete;

    // Starts `opener` (a path, or a name looked up in PATH) on `target`.
    // False, with a log line, when it could not start.
    static bool open(const QString& target, const QString& opener = QString(defaultOpener));
};

} // namespace velmora
