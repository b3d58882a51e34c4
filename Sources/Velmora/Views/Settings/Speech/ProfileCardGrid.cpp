#include "ProfileCardGrid.h"

#include <QGridLayout>
#include <QResizeEvent>

#include <algorithm>

namespace velmora {

ProfileCardGrid::ProfileCardGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("profileCardGrid"));
    // The width decides the columns, so the columns never hold the width.
    setMinimumWidth(minimumColumnWidth);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    arrange(columns_);
}

int ProfileCardGrid::columnCount(int width) {
    return std::max(1, (width + spacing) / (minimumColumnWidth + spacing));
}

void ProfileCardGrid::addCard(QWidget* card) {
    card->setParent(this);
    card->setMinimumWidth(minimumColumnWidth);
    card->setMaximumWidth(maximumColumnWidth);
    const auto index = static_cast<int>(cards_.size());
    cards_.append(card);
    grid_->addWidget(card, index / columns_, index % columns_);
}

void ProfileCardGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int columns = columnCount(event->size().width());
    if (columns != columns_) {
        arrange(columns);
    }
}

void ProfileCardGrid::arrange(int columns) {
    columns_ = columns;
    // A new grid: the old one's unused columns would keep their stretch.
    delete grid_;
    grid_ = new QGridLayout(this);
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(spacing);
    grid_->setVerticalSpacing(spacing);
    for (int column = 0; column < columns_; ++column) {
        grid_->setColumnStretch(column, 1);
    }
    for (int index = 0; index < cards_.size(); ++index) {
        grid_->addWidget(cards_.at(index), index / columns_, index % columns_);
    }
}

} // namespace velmora
