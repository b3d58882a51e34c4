#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

// What `dantrel --hotkey <word>` tells the running instance: the recording
// hotkey went down (press), went up (release), or both at once (tap, for
// desktops whose custom shortcuts run a command only on press).
enum class HotkeyCommand {
    press,
    release,
    tap,
};

// "press", "release", "tap".
QString toRawValue(HotkeyCommand command);
std::optional<HotkeyCommand> hotkeyCommandFromRawValue(const QString& rawValue);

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
