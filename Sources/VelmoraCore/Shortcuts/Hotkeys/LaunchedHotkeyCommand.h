#pragma once

#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyCommand.h"

#include <chrono>
#include <optional>

namespace velmora {

// A hotkey command with the moment its launch began, on the system's
// monotonic clock (the same for every process), so commands from separate
// launches can be put back in the order the compositor ran them. A launch of
// an older build sends no time.
struct LaunchedHotkeyCommand {
    HotkeyCommand command = HotkeyCommand::tap;
    std::optional<std::chrono::nanoseconds> launchedAt;

    bool operator==(const LaunchedHotkeyCommand&) const = default;
};

} // namespace velmora
