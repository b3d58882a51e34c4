#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyRoad.h"

#include <functional>

namespace velmora {

class DesktopPortalFrontend;

// Chooses the global hotkey's road by the session and by what answers: on
// X11 the key grab, at once; on Wayland the desktop's GlobalShortcuts portal
// when the frontend offers it, else the compositor's own key binding (also
// when there is no frontend to ask). Main thread only.
namespace HotkeyRoadChoice {

// Calls `done` once: during this call on X11 or without a frontend, else from
// the event loop once the frontend answered. `frontend` outlives the call.
void choose(bool waylandSession, DesktopPortalFrontend* frontend,
            std::function<void(HotkeyRoad road)> done);

} // namespace HotkeyRoadChoice
} // namespace velmora
