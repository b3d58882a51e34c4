#pragma once

namespace velmora {

// Whether the program is in front: one of its windows has the keyboard
// focus. Qt's application state alone does not tell: once the focused window
// closed, it stays active while another program has the focus (the window
// manager's focus change reaches a window that is gone), until one of the
// program's windows is activated and left again. Main thread only.
struct ApplicationFocus {
    static bool isInFront();
};

} // namespace velmora
