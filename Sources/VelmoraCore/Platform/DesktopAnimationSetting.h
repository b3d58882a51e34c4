#pragma once

#include <QDBusConnection>

#include <optional>

namespace velmora {

// The desktop's "enable-animations" setting (org.gnome.desktop.interface),
// read through the settings portal (org.freedesktop.portal.Settings) on the
// session bus. None when there is no portal, no such setting or no answer
// within a short wait.
class DesktopAnimationSetting {
public:
    DesktopAnimationSetting() = delete;

    static std::optional<bool>
    enableAnimations(const QDBusConnection& connection = QDBusConnection::sessionBus());
};

} // namespace velmora
