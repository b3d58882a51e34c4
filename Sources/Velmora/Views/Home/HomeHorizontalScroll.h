#pragma once

#include <QScrollArea>

// The sideways rows of the Dictation home (mode chips, guide cards,
// capability pills): no frame, nothing drawn behind the row, and a thin
// scroll bar under it only while the row is wider than the card, so a cut
// row shows that it goes on.
namespace velmora::HomeHorizontalScroll {

// A scroll area holding `row` as tall as the row (and its scroll bar, while
// shown), owned by `parent`.
QScrollArea* make(QWidget* row, QWidget* parent);

} // namespace velmora::HomeHorizontalScroll
