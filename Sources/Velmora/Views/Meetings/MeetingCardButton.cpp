/*
 * Creates a push button and has the shared style helpers dress it; the click is left for the
 * caller to connect, and a parent that is passed owns the button.
 */
#include "MeetingCardButton.h"

#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"

#include <QPushButton>

namespace velmora::MeetingCardButton {

QPushButton* make(const QString& text, const QString& help, Look look, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    if (look == Look::prominent) {
        VLStyleSheet::applyProminentButton(*button, VLStyleSheet::ControlSize::small);
    } else {
        VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small);
    }
    button->setToolTip(help);
    // A tooltip needs a hovering pointer, so assistive technology gets the same text this way.
    button->setAccessibleDescription(help);
    VLPointerStyle::apply(*button);
    return button;
}

} // namespace velmora::MeetingCardButton
