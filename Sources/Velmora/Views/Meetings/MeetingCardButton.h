#pragma once

#include <QString>

class QPushButton;
class QWidget;

namespace velmora::MeetingCardButton {

enum class Look {
    // Filled with the brand colour: the action a card leads with.
    prominent,
    // Bordered, for the actions beside it.
    bordered,
};

// A button of the capture cards: its look at the small control size, the
// help text as tooltip and accessible description, and the pointing hand.
QPushButton* make(const QString& text, const QString& help, Look look, QWidget* parent);

} // namespace velmora::MeetingCardButton
