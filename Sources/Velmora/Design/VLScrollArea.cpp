/*
 * Turns off the frame and the focus policy QScrollArea starts with.
 */
#include "VLScrollArea.h"

namespace velmora {

VLScrollArea::VLScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
}

} // namespace velmora
