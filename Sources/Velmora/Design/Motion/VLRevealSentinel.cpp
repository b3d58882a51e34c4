#include "VLRevealSentinel.h"

#include "Velmora/Design/VLSpacing.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QTimer>

namespace velmora {

VLRevealSentinel::VLRevealSentinel(std::function<void()> onReveal, QWidget* parent)
    : QWidget(parent), onReveal_(std::move(onReveal)) {
    setObjectName(QStringLiteral("revealSentinel"));
    // Tall enough that a scroll cannot pass it between two frames unseen.
    setFixedHeight(VLSpacing::xxLarge * 2);
    hide();
}

void VLRevealSentinel::arm() {
    armed_ = true;
    show();
    update();
    watchEnclosingScroll();
}

void VLRevealSentinel::disarm() {
    armed_ = false;
    hide();
}

void VLRevealSentinel::paintEvent(QPaintEvent*) {
    reveal();
}

void VLRevealSentinel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchEnclosingScroll();
}

void VLRevealSentinel::reveal() {
    if (!armed_) {
        return;
    }
    armed_ = false;
    // Building more content inside a paint would re-enter the layout being
    // drawn.
    QTimer::singleShot(0, this, [self = QPointer<VLRevealSentinel>(this)] {
        if (self && self->onReveal_) {
            self->onReveal_();
        }
    });
}

void VLRevealSentinel::watchEnclosingScroll() {
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        auto* scrollArea = qobject_cast<QAbstractScrollArea*>(ancestor);
        if (scrollArea == nullptr) {
            continue;
        }
        if (watchedViewport_ != scrollArea->viewport()) {
            watchedViewport_ = scrollArea->viewport();
            connect(scrollArea->verticalScrollBar(), &QScrollBar::valueChanged, this,
                    &VLRevealSentinel::checkScrolledPast, Qt::UniqueConnection);
        }
        return;
    }
}

// A jump of the scroll bar can carry the strip from below the visible part
// to above it without it ever being drawn.
void VLRevealSentinel::checkScrolledPast() {
    if (!armed_ || watchedViewport_ == nullptr || !isVisible()) {
        return;
    }
    const QPoint top = mapTo(watchedViewport_.data(), QPoint(0, 0));
    if (top.y() < watchedViewport_->height()) {
        reveal();
    }
}

} // namespace velmora
