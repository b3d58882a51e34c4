#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace dantrel::test {

// The GTK 3 text field the Wayland tests type into (Programs/
// gtk-text-field.py): a window of its own app id that writes what it
// receives to a file.
namespace GtkTextFieldProgram {

inline QString python() {
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

// Whether python3-gi and GTK 3's bindings are installed.
inline bool isInstalled() {
    return QProcess::execute(
               python(),
               {QStringLiteral("-c"), QStringLiteral("import gi; gi.require_version('Gtk', '3.0'); "
                                                     "from gi.repository import Gtk")}) == 0;
}

// The arguments of python(): the window writes what it receives to
// `received`.
inline QStringList arguments(const QString& received, const QString& appId) {
    return {QStringLiteral(DANTREL_WAYLAND_TEST_PROGRAMS "/gtk-text-field.py"), received, appId};
}

// GTK on the compositor's own connection, with no settings daemon.
inline void useWayland(QProcessEnvironment& environment) {
    environment.insert(QStringLiteral("GDK_BACKEND"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("memory"));
}

} // namespace GtkTextFieldProgram
} // namespace dantrel::test
