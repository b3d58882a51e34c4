/*
 * Bundles two watches, built at once for the X display and the sound server, with a callback that
 * opens a capture source only when it is called.
 */
#include "LinuxDesktopAccess.h"

#include "VelmoraCore/Platform/Pulse/PulseCaptureAccessProbe.h"
#include "VelmoraCore/Platform/Pulse/PulseCaptureAccessWatch.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilityWatch.h"

namespace velmora::LinuxDesktopAccess {

DesktopAccess make(QString displayName) {
    return DesktopAccess{
        .display = std::make_unique<X11InputCapabilityWatch>(std::move(displayName)),
        .soundServer = std::make_unique<PulseCaptureAccessWatch>(),
        .openDefaultSource = [] { return PulseCaptureAccessProbe::openSource(); },
    };
}

} // namespace velmora::LinuxDesktopAccess
