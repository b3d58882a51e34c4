/*
 * Wraps a row in a scroll area whose height follows the row, growing by the bar's height while the
 * row overflows sideways. A change of the bar's range makes the parent layout ask for the size
 * again.
 */
#include "HomeHorizontalScroll.h"

#include <QScrollBar>

namespace velmora::HomeHorizontalScroll {
namespace {

// Asks for the row's height, plus the scroll bar's while the row overflows.
class RowScrollArea final : public QScrollArea {
public:
    explicit RowScrollArea(QWidget* parent) : QScrollArea(parent) {
        connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this,
                [this] { updateGeometry(); });
    }

    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), neededHeight()}; }
    QSize minimumSizeHint() const override {
        return {QScrollArea::minimumSizeHint().width(), neededHeight()};
    }

private:
    int neededHeight() const {
        const int row = widget() != nullptr ? widget()->sizeHint().height() : 0;
        const QScrollBar& bar = *horizontalScrollBar();
        // A maximum above 0 means there is something to scroll. A row laid out 400 wide in a
        // viewport of 300 gives a maximum of 100, so the bar's height is added; a row that fits
        // gives 0.
        return row + (bar.maximum() > 0 ? bar.sizeHint().height() : 0);
    }
};

} // namespace

QScrollArea* make(QWidget* row, QWidget* parent) {
    auto* scroll = new RowScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The fixed vertical policy makes the layout keep to the height from sizeHint(), neither
    // stretching nor squeezing it.
    scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    scroll->setWidgetResizable(true);
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    row->setAttribute(Qt::WA_TranslucentBackground);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setStyleSheet(QStringLiteral("background: transparent;"));
    scroll->setWidget(row);
    return scroll;
}

} // namespace velmora::HomeHorizontalScroll
