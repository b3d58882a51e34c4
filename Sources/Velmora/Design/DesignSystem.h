#pragma once

class QApplication;

namespace velmora {

// Puts the whole application in the design system's dark look: the Fusion
// style, the dark palette (with outlined check boxes), the interface font at
// the body size, the one generated style sheet, and the icon theme the
// symbols come from when the desktop names none, every message box in the same look, a visible ring
// around whatever control the keyboard focus reaches, and the wheel over a
// setting in a scrolling page scrolling the page.
void applyDesignSystem(QApplication& application);

} // namespace velmora
