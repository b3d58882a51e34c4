/*
 * Hosts the content in a popup of fixed width whose height follows its layout. setContentHeight
 * makes the first fit, and later layout requests repeat it, but only once a positive height has
 * been given. showRelativeTo finds the screen and leaves the arithmetic to placement, which works
 * from its arguments alone. It places the popover by its current size, so content and height
 * belong before it.
 */
#include "MenuBarPopover.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLSpacing.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace velmora {

MenuBarPopover::MenuBarPopover(QWidget* parent)
    : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("menuBarPopover"));
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, VLColor::backgroundDark());
    setPalette(palette);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setFixedWidth(width);
}

void MenuBarPopover::setContent(std::unique_ptr<QWidget> content) {
    layout()->addWidget(content.release());
}

void MenuBarPopover::setContentHeight(double height) {
    requestedHeight_ = static_cast<int>(std::lround(height));
    fitContent();
}

int MenuBarPopover::contentNeed() const {
    const QLayout* content = layout();
    // Wrapped text needs more height the narrower it is, so the layout is asked at the popover's
    // own width; its plain size hint may assume another.
    if (content->hasHeightForWidth()) {
        return content->totalHeightForWidth(width);
    }
    return content->totalSizeHint().height();
}

void MenuBarPopover::fitContent() {
    // As tall as the content needs once it is laid out: taller would leave
    // an empty band between the cards and the bottom bar, shorter would cut
    // the bar off.
    const int need = contentNeed();
    // An empty layout needs 0, and the planned height stands in for it.
    const QSize fitted(width, need > 0 ? need : requestedHeight_);
    // Resizing can bring further layout requests; skipping a size already in force lets that
    // exchange come to rest.
    if (fitted != size() || minimumSize() != fitted || maximumSize() != fitted) {
        setFixedSize(fitted);
    }
}

bool MenuBarPopover::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // The content changed what it needs (a banner came, a result grew).
    if (event->type() == QEvent::LayoutRequest && requestedHeight_ > 0) {
        fitContent();
    }
    return handled;
}

void MenuBarPopover::showRelativeTo(const QRect& anchor) {
    const QPoint pointer = QCursor::pos();
    const QScreen* screen = QGuiApplication::screenAt(anchor.isValid() ? anchor.center() : pointer);
    if (screen == nullptr) {
        screen = QGuiApplication::primaryScreen();
    }
    const QRect area = screen != nullptr ? screen->availableGeometry() : QRect();
    move(placement(anchor, pointer, size(), area));
    show();
    raise();
    activateWindow();
}

QPoint MenuBarPopover::placement(const QRect& anchor, const QPoint& pointer, const QSize& size,
                                 const QRect& screenArea) {
    QPoint origin;
    if (anchor.isValid() && !anchor.isEmpty()) {
        origin = QPoint(anchor.center().x() - size.width() / 2, anchor.bottom() + 1);
        // QRect::bottom() is the last row inside, hence the + 1. On a screen of 1080 rows, an icon
        // at y 1050 and 24 high would put a popover of 400 at 1074, past the edge, so it goes to
        // 1050 - 400 = 650.
        if (screenArea.isValid() && origin.y() + size.height() > screenArea.bottom() + 1) {
            origin.setY(anchor.top() - size.height());
        }
    } else {
        origin = QPoint(pointer.x() - size.width() / 2, pointer.y() + VLSpacing::xSmall);
        if (screenArea.isValid() && origin.y() + size.height() > screenArea.bottom() + 1) {
            origin.setY(pointer.y() - VLSpacing::xSmall - size.height());
        }
    }
    if (screenArea.isValid()) {
        // On a screen 1920 wide the largest x is 1600. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp forbids: a popover larger than the screen
        // starts at its left edge.
        origin.setX(std::clamp(origin.x(), screenArea.left(),
                               std::max(screenArea.left(), screenArea.right() + 1 - size.width())));
        origin.setY(
            std::clamp(origin.y(), screenArea.top(),
                       std::max(screenArea.top(), screenArea.bottom() + 1 - size.height())));
    }
    return origin;
}

} // namespace velmora
