#pragma once

#include "VelmoraCore/Contracts/Permissions/CaptureAccessWatch.h"
#include "VelmoraCore/Contracts/Permissions/InputAccessWatch.h"

#include <functional>
#include <memory>

namespace velmora {

// What the desktop answers about the program's access: the display's input
// and the sound server's recording. The composition root builds the
// desktop's.
struct DesktopAccess {
    std::unique_ptr<InputAccessWatch> display;
    std::unique_ptr<CaptureAccessWatch> soundServer;
    // Opens a record stream on the default source afresh, on a connection of
    // its own, and closes it at once; safe to run on any thread.
    std::function<CaptureAccessOutcome()> openDefaultSource;
};

} // namespace velmora
