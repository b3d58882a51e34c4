/*
 * Builds the session's one set of desktop and sound layers, and lets the two interfaces'
 * standard() accessors hand out parts of that set. Callers of either accessor therefore share the
 * same objects as callers of the environment.
 */
#include "DesktopEnvironment.h"

#include "FreedesktopActions.h"
#include "Velmora/Platform/X11ShortcutCaptureMonitors.h"
#include "VelmoraCore/Platform/Pulse/PulseDeviceServer.h"
#include "VelmoraCore/Platform/Pulse/PulseInputEngine.h"
#include "WindowManagerFloatingWindowHints.h"

namespace velmora {

const DesktopEnvironment& DesktopEnvironment::standard() {
    // Built on the first call. The constructors run here must not call any of these standard()
    // functions, since that would re-enter the static while it is being initialised.
    static const DesktopEnvironment environment{
        .actions = std::make_shared<const FreedesktopActions>(),
        .floatingWindowHints = std::make_shared<const WindowManagerFloatingWindowHints>(),
        .shortcutCaptureMonitors = [] { return X11ShortcutCaptureMonitors::operations(); },
        .makeAudioInputEngine = []() -> std::unique_ptr<AudioInputEngine> {
            return std::make_unique<PulseInputEngine>();
        },
        .audioDevices = std::make_shared<const PulseDeviceServer>(),
    };
    return environment;
}

std::shared_ptr<const DesktopActions> DesktopActions::standard() {
    return DesktopEnvironment::standard().actions;
}

std::shared_ptr<const FloatingWindowHints> FloatingWindowHints::standard() {
    return DesktopEnvironment::standard().floatingWindowHints;
}

} // namespace velmora
