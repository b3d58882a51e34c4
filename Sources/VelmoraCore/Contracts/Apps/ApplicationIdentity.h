#pragma once

#include "VelmoraCore/Contracts/Apps/ActiveWindowInfo.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora::ApplicationIdentity {

// The identifier of the application that owns a window, the one rules and
// contexts are keyed by: this program's own identifier for the windows of
// ownProcessIdentifier, else the desktop-entry id the window declares, else
// its window class. None when the window declares neither.
std::optional<QString> identifier(const ActiveWindowInfo& window, qint32 ownProcessIdentifier);

// The last "."-separated component of an identifier ("org.gnome.Maps" gives
// "Maps"; an identifier without "." is its own last component): the name of
// an application nothing else names.
QString lastComponent(const QString& identifier);

} // namespace velmora::ApplicationIdentity
