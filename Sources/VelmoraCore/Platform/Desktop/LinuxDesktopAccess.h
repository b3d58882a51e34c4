#pragma once

#include "VelmoraCore/Contracts/Permissions/DesktopAccess.h"

#include <QString>

// The access a Linux desktop grants: the X display's input extensions and
// the PulseAudio server's recording.
namespace velmora::LinuxDesktopAccess {

// displayName: the X display to ask ($DISPLAY when empty). Opens a
// connection to the display and to the sound server, kept by the watches.
DesktopAccess make(QString displayName = {});

} // namespace velmora::LinuxDesktopAccess
