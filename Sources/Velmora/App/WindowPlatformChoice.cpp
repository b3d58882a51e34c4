/*
 * Picks the Qt window platform from the environment and finds out, before any window exists,
 * whether the X display it needs answers. The decision takes its environment reader and display
 * probe as arguments; forThisProcess() supplies the real ones, and apply() then writes the choice
 * back to the environment.
 */
#include "WindowPlatformChoice.h"

#include "VelmoraCore/Platform/Desktop/DesktopSession.h"
#include "VelmoraCore/Platform/X11/X11DisplayProbe.h"

#include <QtGlobal>

namespace velmora {

namespace {

const QString xcbPlatform = QStringLiteral("xcb");

bool isSet(const std::optional<QByteArray>& value) {
    return value.has_value() && !value->isEmpty();
}

// The platform name of a QT_QPA_PLATFORM value: what comes before its first
// ':' (options follow it), or before the first ';' of a fallback list.
QString platformName(const QByteArray& value) {
    QString name = QString::fromLocal8Bit(value).trimmed();
    // The list is split before the options: "wayland;xcb:x" gives "wayland", while cutting at ':'
    // first would leave "wayland;xcb".
    name = name.section(u';', 0, 0);
    return name.section(u':', 0, 0).trimmed();
}

} // namespace

WindowPlatformChoice WindowPlatformChoice::decide(const EnvironmentReader& environment,
                                                  const XDisplayProbe& xDisplayAnswers) {
    WindowPlatformChoice choice;
    choice.waylandSession = DesktopSession::isWayland(environment);
    const std::optional<QByteArray> chosen = environment("QT_QPA_PLATFORM");
    if (isSet(chosen)) {
        choice.platform = platformName(*chosen);
    } else {
        choice.platform = xcbPlatform;
        // The variable needs writing only in a Wayland session where the user set no platform; a
        // value already set is left alone.
        choice.setsPlatform = choice.waylandSession;
    }
    if (choice.platform != xcbPlatform) {
        return choice;
    }
    const std::optional<QByteArray> display = environment("DISPLAY");
    // An unset or empty DISPLAY counts as no display, and the probe is not called. A refusal can
    // thus come only from a probe, so display holds a value where the message below reads it.
    const XDisplayAnswer answer =
        isSet(display) ? xDisplayAnswers(QString::fromLocal8Bit(*display)) : XDisplayAnswer::none;
    if (answer == XDisplayAnswer::refuses) {
        choice.failure = QStringLiteral("Dantrel cannot open its windows: the X display %1 "
                                        "refused the connection.")
                             .arg(QString::fromLocal8Bit(*display));
    } else if (answer == XDisplayAnswer::none) {
        choice.failure =
            choice.waylandSession
                ? QStringLiteral("Dantrel cannot open its windows: this Wayland desktop offers "
                                 "no X display (Xwayland), which Dantrel needs.")
                : QStringLiteral("Dantrel cannot open its windows: no X display answers.");
    }
    return choice;
}

WindowPlatformChoice WindowPlatformChoice::forThisProcess() {
    // Stays null when decide() never probes. Otherwise the choice takes it over, so the probe
    // lives on after this call.
    std::shared_ptr<const X11DisplayProbe> probe;
    WindowPlatformChoice choice =
        decide(DesktopSession::processVariable, [&probe](const QString& displayName) {
            probe = std::make_shared<const X11DisplayProbe>(displayName);
            if (probe->answers()) {
                return XDisplayAnswer::answers;
            }
            return probe->refused() ? XDisplayAnswer::refuses : XDisplayAnswer::none;
        });
    choice.displayProbe = std::move(probe);
    return choice;
}

bool WindowPlatformChoice::isWaylandSession() {
    return DesktopSession::isWayland();
}

// Call this before the application object is created, since Qt reads the variable at that point.
void WindowPlatformChoice::apply() const {
    if (setsPlatform) {
        qputenv("QT_QPA_PLATFORM", platform.toLocal8Bit());
    }
}

} // namespace velmora
