/*
 * Holds two widgets in one box layout and turns that layout between a row and a column. It does
 * not measure itself: the owner reports the width through setAvailableWidth.
 */
#include "MeetingsAdaptiveRow.h"

#include "Velmora/Design/VLSpacing.h"

#include <QBoxLayout>

namespace velmora {

MeetingsAdaptiveRow::MeetingsAdaptiveRow(QWidget* leading, QWidget* trailing, int leadingWidth,
                                         QWidget* parent)
    : QWidget(parent)
    , leading_(leading)
    , layout_(new QBoxLayout(QBoxLayout::TopToBottom, this))
    , leadingWidth_(leadingWidth) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(VLSpacing::xLarge);
    layout_->addWidget(leading, 0, Qt::AlignTop);
    layout_->addWidget(trailing, 1);
    // Starts stacked, since 0 is below sideBySideWidth, until the owner reports a real width.
    setAvailableWidth(0);
}

void MeetingsAdaptiveRow::setAvailableWidth(double width) {
    sideBySide_ = width >= sideBySideWidth;
    layout_->setDirection(sideBySide_ ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (sideBySide_) {
        leading_->setFixedWidth(leadingWidth_);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both are released here;
        // otherwise the stacked widget would stay at leadingWidth_.
        leading_->setMinimumWidth(0);
        leading_->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

} // namespace velmora
