#pragma once

namespace velmora {

// Whether the global hotkey is known to reach Dantrel on the road it takes,
// for what Diagnostics and the Shortcuts page say about it.
enum class HotkeyReach {
    // The key grab, the desktop's own binding, or a compositor binding that
    // ran in this session.
    delivers,
    // The compositor's configuration binds it or not, and Dantrel cannot
    // read it: it reaches once the binding runs.
    unobserved,
    // Nothing on this desktop is known to run `dantrel --hotkey`: the
    // hotkey does not reach Dantrel.
    unbound,
};

} // namespace velmora
