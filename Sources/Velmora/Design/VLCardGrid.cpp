/*
 * Places cards row by row in a grid that is rebuilt when a resize changes the column count. The
 * card list keeps their order across rebuilds, and each position follows from the index: with
 * three columns, card 4 goes to row 1, column 1.
 */
#include "VLCardGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace velmora {

VLCardGrid::VLCardGrid(int minimumColumnWidth, int spacing, QWidget* parent)
    : QWidget(parent), minimumColumnWidth_(minimumColumnWidth), spacing_(spacing) {
    setMinimumWidth(minimumColumnWidth_);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    arrange(columns_);
}

int VLCardGrid::columnCount(int width, int minimumColumnWidth, int spacing) {
    // A row of n columns has only n - 1 gaps, so one gap is added to the width first: with columns
    // of 200 and gaps of 10, a width of 620 gives 630 / 210 = 3, and 619 gives 2.
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void VLCardGrid::addCard(QWidget* card) {
    card->setParent(this);
    card->setMinimumWidth(minimumColumnWidth_);
    const auto index = static_cast<int>(cards_.size());
    cards_.append(card);
    grid_->addWidget(card, index / columns_, index % columns_);
}

void VLCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = columnCount(event->size().width(), minimumColumnWidth_, spacing_);
    if (columns != columns_) {
        arrange(columns);
    }
}

void VLCardGrid::arrange(int columns) {
    columns_ = columns;
    // A new grid: the old one's unused columns would keep their stretch.
    delete grid_;
    // A widget accepts a layout only while it has none, so the old grid has to be gone by now;
    // deleting it leaves the cards alive.
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spacing_);
    grid_->setVerticalSpacing(spacing_);
    for (int column = 0; column < columns_; ++column) {
        grid_->setColumnStretch(column, 1);
    }
    for (int index = 0; index < cards_.size(); ++index) {
        grid_->addWidget(cards_.at(index), index / columns_, index % columns_);
    }
}

} // namespace velmora
