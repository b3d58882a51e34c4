#pragma once

namespace velmora {

// What a hotkey source can do for the hotkey's rules.
struct HotkeySourceCapabilities {
    // A press the program takes never reaches the focused application.
    bool canSwallowKey = false;
    // A modifier key on its own (Right Alt) can be the hotkey.
    bool seesModifierAlone = false;
    // The release of the hotkey is reported, so holding it can mean
    // push-to-talk.
    bool reportsRelease = false;

    bool operator==(const HotkeySourceCapabilities&) const = default;
};

} // namespace velmora
