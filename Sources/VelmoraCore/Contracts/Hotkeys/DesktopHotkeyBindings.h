#pragma once

#include "VelmoraCore/Contracts/Hotkeys/GlobalHotkeyChord.h"

#include <optional>

namespace velmora {

// The key the desktop's own settings bind to `dantrel --hotkey`, where the
// desktop keeps its bindings where a program may read them (GNOME's custom
// shortcuts). Read afresh at each call, so a binding changed in the
// desktop's settings shows at once.
class DesktopHotkeyBindings {
public:
    virtual ~DesktopHotkeyBindings() = default;

    // The chord of the first binding that runs the program's hotkey command,
    // in the stored format (`anyModifiers` false); none where no binding
    // runs it, or where its key or a modifier has no counterpart in the
    // stored format.
    virtual std::optional<GlobalHotkeyChord> hotkeyCommandChord() const = 0;
};

} // namespace velmora
