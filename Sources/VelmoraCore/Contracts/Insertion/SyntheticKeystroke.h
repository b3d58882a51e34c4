#pragma once

namespace velmora {

// A keystroke the insertion code sends to the focused window: one of the
// paste chords the applications of a desktop understand, or Return after a
// paste that ends with a submit command.
enum class SyntheticKeystroke {
    // Control+V: most applications.
    controlV,
    // Control+Shift+V: terminals such as gnome-terminal, konsole and foot.
    controlShiftV,
    // Shift+Insert, which pastes the PRIMARY selection in xterm and urxvt.
    shiftInsert,
    returnKey,
};

} // namespace velmora
