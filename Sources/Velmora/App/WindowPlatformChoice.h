#pragma once

#include "VelmoraCore/Platform/Desktop/DesktopSession.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class X11DisplayProbe;

// Where Dantrel's windows open, decided before the application object
// exists. On a Wayland desktop they stay on X11 through Xwayland: only there
// is the recording pill placed where it should be and kept out of the
// focus. A platform the user chose with QT_QPA_PLATFORM is kept.
class WindowPlatformChoice {
public:
    using EnvironmentReader = DesktopSession::EnvironmentReader;
    // What an X server on a display name (empty: $DISPLAY) does with a
    // connection.
    enum class XDisplayAnswer {
        answers,
        // It listens but refused the connection (its authorisation).
        refuses,
        // None answers there.
        none,
    };
    using XDisplayProbe = std::function<XDisplayAnswer(const QString& displayName)>;

    // A Wayland session: WAYLAND_DISPLAY is set, or XDG_SESSION_TYPE says
    // "wayland".
    bool waylandSession = false;
    // The Qt platform the windows use.
    QString platform;
    // Whether QT_QPA_PLATFORM has to be set to `platform` before the
    // application object is made.
    bool setsPlatform = false;
    // Why the windows cannot open, in one sentence; none when they can.
    std::optional<QString> failure;
    // The connection the X display was asked on (forThisProcess), to be
    // let go once the application object has connected: see
    // X11DisplayProbe.
    std::shared_ptr<const X11DisplayProbe> displayProbe;

    // The choice for this environment.
    static WindowPlatformChoice decide(const EnvironmentReader& environment,
                                       const XDisplayProbe& xDisplayAnswers);
    // The choice for the process's own environment and X display.
    static WindowPlatformChoice forThisProcess();
    // Whether the process runs in a Wayland session, asking no display.
    static bool isWaylandSession();

    // Sets QT_QPA_PLATFORM when the choice says so.
    void apply() const;
};

} // namespace velmora
