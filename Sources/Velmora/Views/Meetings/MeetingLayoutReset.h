#pragma once

class QLayout;

namespace velmora {

// Empties a layout that is built afresh on every change: its widgets leave
// the window at once and are deleted once control returns to the event
// loop, so a button may rebuild the layout that holds it from its own
// click. Nested layouts are emptied the same way.
void resetMeetingLayout(QLayout& layout);

} // namespace velmora
