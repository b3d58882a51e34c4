#pragma once

#include <QDBusConnection>
#include <QDBusMessage>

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
    // The setting in the portal's answer to a Read call: a boolean, wrapped
    // in one variant or (older portals) two; none for an error or any other
    // value.
    static std::optional<bool> fromReply(const QDBusMessage& reply);
};

} // namespace velmora
