#pragma once

class QWidget;

namespace velmora {

// The pointing-hand cursor over a clickable view. The window system shows it
// while the pointer is over the widget and restores the previous cursor on
// leaving, so every enter is matched by one leave.
class VLPointerStyle {
public:
    VLPointerStyle() = delete;

    static void apply(QWidget& widget);
};

} // namespace velmora
