#pragma once

#include "VelmoraCore/Contracts/Hotkeys/HotkeyKeyEvent.h"

#include <chrono>

namespace velmora {

// One key event a hotkey source reports: the key (stored key code, modifier
// flags with device-side bits, repeat flag) and when it happened, in
// milliseconds of the source's own clock (the X server's time, the
// desktop's timestamp, the program's steady clock).
struct HotkeySourceEvent {
    HotkeyKeyEvent key;
    std::chrono::milliseconds time{0};

    bool operator==(const HotkeySourceEvent&) const = default;
};

} // namespace velmora
