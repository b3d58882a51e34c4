#pragma once

#include <QWidget>

namespace velmora::MeetingCardHeader {

// Narrower than this, the trailing control moves under the text instead of
// squeezing it into a column of a few words.
inline constexpr int sideBySideMinimumWidth = 420;

// The head of a meetings card: the title over the detail on the left, and
// the trailing control on the right, aligned as given; in a narrow card the
// trailing control sits under the detail, at its left. The three widgets
// move into the returned header.
QWidget* make(QWidget& title, QWidget& detail, QWidget& trailing, Qt::Alignment trailingAlignment,
              QWidget* parent);

} // namespace velmora::MeetingCardHeader
