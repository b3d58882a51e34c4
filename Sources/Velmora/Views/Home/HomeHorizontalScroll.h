#pragma once

class QScrollArea;
class QWidget;

// The sideways rows of the Dictation home (mode chips, guide cards,
// capability pills): no frame, no scroll bars, nothing drawn behind the row.
namespace velmora::HomeHorizontalScroll {

// A scroll area holding `row`, owned by `parent`.
QScrollArea* make(QWidget* row, QWidget* parent);

} // namespace velmora::HomeHorizontalScroll
