#pragma once

#include <QWidget>

namespace velmora::MeetingCardHeader {

// The head of a meetings card: the title over the detail on the left, and
// the trailing control on the right, aligned as given. The three widgets
// move into the returned header.
QWidget* make(QWidget& title, QWidget& detail, QWidget& trailing, Qt::Alignment trailingAlignment,
              QWidget* parent);

} // namespace velmora::MeetingCardHeader
