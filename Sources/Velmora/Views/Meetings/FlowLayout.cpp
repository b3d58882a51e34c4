/*
 * Flows visible items into rows through a single calculation, arrange, which works on sizes and
 * separator flags alone. sizeHint runs it with an open width, heightForWidth with a given one, and
 * setGeometry with the real one before moving the items, so the height reported for a width
 * matches what is later placed in it. Each caller first filters with visibleItems and builds sizes
 * and flags from that same list, because arrange's results refer to items by index. Which items
 * are separators is remembered by pointer in separators_, beside the owning list items_.
 */
#include "FlowLayout.h"

#include <QWidget>

#include <algorithm>
#include <utility>

namespace velmora {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, not the widgets in them: deleting a widget item leaves its widget to
// its parent. takeAt returns null on an empty list, which ends the loop.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) {
        delete item;
    }
}

FlowLayout::Result FlowLayout::arrange(const QList<QSize>& sizes, std::optional<int> maxWidth,
                                       int spacing, const QList<bool>& separators) {
    const auto isSeparator = [&separators](qsizetype index) {
        return index < separators.size() && separators[index];
    };
    // 64-bit sums: an open width must not overflow however many items there are.
    qint64 x = 0;
    qint64 y = 0;
    qint64 rowHeight = 0;
    qint64 widest = 0;
    bool wrapNext = false;
    Result result;
    result.positions.reserve(sizes.size());
    for (qsizetype index = 0; index < sizes.size(); ++index) {
        const QSize& size = sizes[index];
        if (isSeparator(index)) {
            const bool last = index + 1 >= sizes.size();
            // The separator and its right neighbour are tested together. With spacing 10 and a
            // width of 100, a 40 wide item leaves x at 50; a 5 wide separator before another 40
            // needs 50 + 5 + 10 + 40 = 105, so the separator is dropped, although the second item
            // alone would end at 90.
            const bool nextWraps =
                !last && maxWidth &&
                x + size.width() + spacing + sizes[index + 1].width() > *maxWidth;
            if (x == 0 || last || nextWraps) {
                // A dropped separator still gets a position, which keeps positions in step with
                // sizes.
                result.positions.append(QPoint(static_cast<int>(x), static_cast<int>(y)));
                result.droppedSeparators.append(index);
                wrapNext = nextWraps && x > 0;
                continue;
            }
        }
        if ((maxWidth && x > 0 && x + size.width() > *maxWidth) || std::exchange(wrapNext, false)) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        result.positions.append(QPoint(static_cast<int>(x), static_cast<int>(y)));
        rowHeight = std::max<qint64>(rowHeight, size.height());
        x += size.width() + spacing;
        // x already includes the gap after this item, so the gap is taken off again: one 40 wide
        // item with spacing 10 gives x 50 and widest 40.
        widest = std::max(widest, x - spacing);
    }
    result.size = QSize(static_cast<int>(widest), static_cast<int>(y + rowHeight));
    return result;
}

void FlowLayout::addSeparator(QWidget* widget) {
    addWidget(widget);
    // addWidget ends in addItem, which appends, so the last item is the one just made for this
    // widget.
    separators_.append(items_.constLast());
}

void FlowLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) {
        return nullptr;
    }
    QLayoutItem* item = items_.takeAt(index);
    // Ownership passes to the caller, who may delete the item. A pointer left here could later
    // match a new item at the same address and turn it into a separator.
    separators_.removeAll(item);
    return item;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const Result pass = arrangeItems(visibleItems(), inner);
    return pass.size.height() + margins.top() + margins.bottom();
}

QSize FlowLayout::sizeHint() const {
    return withMargins(arrangeItems(visibleItems(), std::nullopt).size);
}

QSize FlowLayout::minimumSize() const {
    QSize widest;
    for (const QSize& size : idealSizes(visibleItems())) {
        // Width and height grow independently: 40x10 and 20x30 give 40x30.
        widest = widest.expandedTo(size);
    }
    return withMargins(widest);
}

void FlowLayout::setGeometry(const QRect& rect) {
    // Must come first: contentsRect is worked out from the geometry stored by this call.
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const QList<QLayoutItem*> items = visibleItems();
    const QList<QSize> sizes = idealSizes(items);
    const Result pass = arrange(sizes, area.width(), spacing_, separatorFlags(items));
    for (qsizetype i = 0; i < items.size(); ++i) {
        // A dropped separator is shrunk to nothing, not hidden. The item of a hidden widget counts
        // as empty, so visibleItems would leave it out of later passes even when there is room
        // again.
        const bool dropped = pass.droppedSeparators.contains(i);
        items[i]->setGeometry(
            QRect(area.topLeft() + pass.positions[i], dropped ? QSize(0, 0) : sizes[i]));
    }
}

FlowLayout::Result FlowLayout::arrangeItems(const QList<QLayoutItem*>& items,
                                            std::optional<int> maxWidth) const {
    return arrange(idealSizes(items), maxWidth, spacing_, separatorFlags(items));
}

QList<bool> FlowLayout::separatorFlags(const QList<QLayoutItem*>& items) const {
    QList<bool> flags;
    flags.reserve(items.size());
    for (const QLayoutItem* item : items) {
        flags.append(separators_.contains(item));
    }
    return flags;
}

QList<QLayoutItem*> FlowLayout::visibleItems() const {
    QList<QLayoutItem*> visible;
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(visible),
                 [](const QLayoutItem* item) { return !item->isEmpty(); });
    return visible;
}

QList<QSize> FlowLayout::idealSizes(const QList<QLayoutItem*>& items) const {
    QList<QSize> sizes;
    sizes.reserve(items.size());
    for (const QLayoutItem* item : items) {
        sizes.append(item->sizeHint());
    }
    return sizes;
}

QSize FlowLayout::withMargins(const QSize& size) const {
    const QMargins margins = contentsMargins();
    return size.grownBy(margins);
}

} // namespace velmora
