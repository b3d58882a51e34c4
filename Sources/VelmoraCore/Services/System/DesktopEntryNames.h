#pragma once

#include <QString>

#include <optional>

namespace velmora::DesktopEntryNames {

// The name an installed application shows in menus: the "Name" of the
// desktop entry "<id>.desktop" found first in the "applications" folders of
// the XDG data directories ($XDG_DATA_HOME, then $XDG_DATA_DIRS), in the
// system language where the entry has it. None when no entry is found or it
// has no name. An id may be given with or without ".desktop".
std::optional<QString> applicationName(const QString& desktopEntryId);

} // namespace velmora::DesktopEntryNames
