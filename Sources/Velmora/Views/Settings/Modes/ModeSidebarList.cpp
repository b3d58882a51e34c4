/*
 * Turns mouse presses, moves and releases into a reordering of the custom rows, with Qt's own item
 * dragging switched off. A left press on a custom row records its offset, moving past the drag
 * distance starts the drag, and the release reports offset and gap through customRowMoved().
 * Offsets and gaps count custom rows alone, not list rows, which is why they are worked out from
 * customItems(). endDrag() clears the shared state at both ends of a gesture.
 */
#include "ModeSidebarList.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace velmora {

ModeSidebarList::ModeSidebarList(QWidget* parent) : QListWidget(parent) {
    setObjectName(QStringLiteral("modeList"));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Headers and rows keep clear of the sidebar's edges.
    setViewportMargins(VLSpacing::small, VLSpacing::xSmall, VLSpacing::small, 0);
}

std::optional<QUuid> ModeSidebarList::modeId(const QListWidgetItem& item) {
    // Whoever fills the list must set modeIdRole on mode rows and leave it unset on headers, as
    // its presence is what tells the two apart here.
    const QVariant id = item.data(modeIdRole);
    if (!id.isValid()) {
        return std::nullopt;
    }
    return id.toUuid();
}

bool ModeSidebarList::isCustom(const QListWidgetItem& item) {
    return item.data(customRole).toBool();
}

QListWidgetItem* ModeSidebarList::itemForMode(const QUuid& id) const {
    for (int row = 0; row < count(); ++row) {
        if (modeId(*item(row)) == id) {
            return item(row);
        }
    }
    return nullptr;
}

void ModeSidebarList::mousePressEvent(QMouseEvent* event) {
    // Drops what an earlier press may have left behind, so a press on a header or a built-in row
    // cannot continue an old drag.
    endDrag();
    QListWidgetItem* pressed = itemAt(event->position().toPoint());
    if (pressed != nullptr && !modeId(*pressed)) {
        // A section header: neither selects nor clears the selection.
        event->accept();
        return;
    }
    QListWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || pressed == nullptr || !isCustom(*pressed)) {
        return;
    }
    pressedCustom_ = static_cast<int>(customItems().indexOf(pressed));
    pressPosition_ = event->position().toPoint();
}

void ModeSidebarList::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedCustom_) {
        QListWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint position = event->position().toPoint();
    // Short moves are swallowed, so a slightly shaky click stays a click. Once the drag has begun,
    // coming back near the start does not end it.
    if (!dragging_ &&
        (position - pressPosition_).manhattanLength() < QApplication::startDragDistance()) {
        return;
    }
    if (!dragging_) {
        dragging_ = true;
        viewport()->setCursor(Qt::ClosedHandCursor);
    }
    gap_ = dropGap(position);
    viewport()->update();
}

void ModeSidebarList::mouseReleaseEvent(QMouseEvent* event) {
    // Copied before endDrag() clears them. The signal goes out last, when isDragging() is already
    // false.
    const std::optional<int> from = pressedCustom_;
    const bool moved = dragging_;
    const int to = dragging_ ? dropGap(event->position().toPoint()) : 0;
    endDrag();
    QListWidget::mouseReleaseEvent(event);
    // Dropping a row into the gap before or after itself keeps the order.
    if (moved && from && to != *from && to != *from + 1) {
        // The gap is counted with the dragged row still in place: for rows A, B, C, from 0 and to
        // 2 ask for B, A, C.
        Q_EMIT customRowMoved(*from, to);
    }
}

void ModeSidebarList::paintEvent(QPaintEvent* event) {
    QListWidget::paintEvent(event);
    const QList<QListWidgetItem*> customs = customItems();
    if (!dragging_ || customs.isEmpty()) {
        return;
    }
    // A gap is drawn at the top of the row after it; the last gap has no such row and is drawn
    // just under the final one.
    const int y = gap_ < customs.size() ? visualItemRect(customs.at(gap_)).top()
                                        : visualItemRect(customs.constLast()).bottom() + 1;
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(VLColor::primary(), 2, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPoint(4, y), QPoint(viewport()->width() - 4, y));
}

QList<QListWidgetItem*> ModeSidebarList::customItems() const {
    QList<QListWidgetItem*> customs;
    for (int row = 0; row < count(); ++row) {
        if (isCustom(*item(row))) {
            customs.append(item(row));
        }
    }
    return customs;
}

int ModeSidebarList::dropGap(const QPoint& position) const {
    const QList<QListWidgetItem*> customs = customItems();
    for (int offset = 0; offset < customs.size(); ++offset) {
        // The middle of a row decides: with centres at y 114, 144 and 174, a pointer at 150 gives
        // gap 2 and one at 180 gives gap 3.
        if (position.y() < visualItemRect(customs.at(offset)).center().y()) {
            return offset;
        }
    }
    return static_cast<int>(customs.size());
}

void ModeSidebarList::endDrag() {
    if (dragging_) {
        viewport()->unsetCursor();
        // Only schedules the repaint, which then finds dragging_ false and leaves the line out.
        viewport()->update();
    }
    pressedCustom_.reset();
    dragging_ = false;
}

} // namespace velmora
