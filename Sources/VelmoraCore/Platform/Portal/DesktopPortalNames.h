#pragma once

#include <QLatin1StringView>

// The bus names of the desktop portal (xdg-desktop-portal) this program calls.
namespace velmora::DesktopPortalNames {

inline constexpr QLatin1StringView serviceName{"org.freedesktop.portal.Desktop"};
// The bus names of the desktops' backends the frontend hands calls to
// (org.freedesktop.impl.portal.desktop.kde, ….gnome, …).
inline constexpr QLatin1StringView backendNamespace{"org.freedesktop.impl.portal.desktop"};
inline constexpr QLatin1StringView objectPath{"/org/freedesktop/portal/desktop"};
// Where the portal puts the Request and Session objects of a caller.
inline constexpr QLatin1StringView requestPathPrefix{"/org/freedesktop/portal/desktop/request/"};
inline constexpr QLatin1StringView sessionPathPrefix{"/org/freedesktop/portal/desktop/session/"};

inline constexpr QLatin1StringView propertiesInterface{"org.freedesktop.DBus.Properties"};
inline constexpr QLatin1StringView requestInterface{"org.freedesktop.portal.Request"};
inline constexpr QLatin1StringView sessionInterface{"org.freedesktop.portal.Session"};
// A backend's own Session objects, at the same paths as the frontend's.
inline constexpr QLatin1StringView implSessionInterface{"org.freedesktop.impl.portal.Session"};
inline constexpr QLatin1StringView remoteDesktopInterface{"org.freedesktop.portal.RemoteDesktop"};
inline constexpr QLatin1StringView globalShortcutsInterface{
    "org.freedesktop.portal.GlobalShortcuts"};
// Frontends from 1.19.4 on: a host program names its app id here before any
// other portal call.
inline constexpr QLatin1StringView registryInterface{"org.freedesktop.host.portal.Registry"};

} // namespace velmora::DesktopPortalNames
