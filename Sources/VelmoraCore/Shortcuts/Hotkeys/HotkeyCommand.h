#pragma once

#include <QString>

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

} // namespace velmora
