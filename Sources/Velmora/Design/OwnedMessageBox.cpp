/*
 * Shows a message box over its owner and corrects its position after the window manager has framed
 * it. setVisible ties the native window to the owner before mapping, showEvent sets a first
 * position and starts a poll, and both the poll and event() call takePlaceInFrame until the box
 * stands right. The correction budget is refilled at each show.
 */
#include "OwnedMessageBox.h"

#include "WindowPlacement.h"

#include <QShowEvent>
#include <QWindow>

#include <optional>
#include <utility>

namespace velmora {

OwnedMessageBox::OwnedMessageBox(MessageBoxOwner owner)
    : owner_(owner.window), prepareWindow_(std::move(owner.prepareWindow)) {
    framePoll_.setInterval(framePollMilliseconds);
    connect(&framePoll_, &QTimer::timeout, this, [this] {
        // A frame that differs from the content geometry is known by now. Sixty ticks of 50 ms end
        // the poll after about three seconds.
        if (!isVisible() || --framePollsLeft_ <= 0 ||
            (frameGeometry() != geometry() && takePlaceInFrame())) {
            framePoll_.stop();
        }
    });
}

void OwnedMessageBox::setVisible(bool visible) {
    if (visible && !isVisible()) {
        // Before the window is mapped: the window manager reads both then.
        winId();
        if (owner_ != nullptr && owner_->windowHandle() != nullptr) {
            windowHandle()->setTransientParent(owner_->windowHandle());
        }
        if (prepareWindow_) {
            prepareWindow_(*this);
        }
    }
    QMessageBox::setVisible(visible);
}

void OwnedMessageBox::showEvent(QShowEvent* event) {
    QMessageBox::showEvent(event);
    placementChecks_ = framedPlacementChecks;
    // The box has no frame of its own yet, so the owner's margins stand in for it.
    setGeometry(placed(owner_ ? WindowPlacement::frame(*owner_) : WindowPlacement::frame(*this)));
    framePollsLeft_ = framePolls;
    framePoll_.start();
}

bool OwnedMessageBox::event(QEvent* event) {
    // Read before: answering the box may delete it (and the event) within
    // the handling.
    const QEvent::Type type = event->type();
    const QPointer<OwnedMessageBox> self(this);
    const bool handled = QMessageBox::event(event);
    if (self.isNull()) {
        return handled;
    }
    if (isVisible() && frameGeometry() != geometry() &&
        (type == QEvent::Move || type == QEvent::Resize || type == QEvent::WindowActivate)) {
        // Once the box is active and in place, dropping the remaining checks leaves later moves to
        // the user.
        if (takePlaceInFrame() && type == QEvent::WindowActivate) {
            placementChecks_ = 0;
        }
    }
    return handled;
}

bool OwnedMessageBox::takePlaceInFrame() {
    const QRect target = placed(WindowPlacement::frame(*this));
    if (target.topLeft() == pos()) {
        return true;
    }
    if (placementChecks_ > 0) {
        --placementChecks_;
        setGeometry(target);
    }
    return false;
}

QRect OwnedMessageBox::placed(const QMargins& frame) const {
    // A hidden or deleted owner gives no rectangle, so the box's own screen is used.
    const std::optional<QRect> over =
        owner_ && owner_->isVisible() ? std::optional(owner_->frameGeometry()) : std::nullopt;
    const QRect free =
        over ? WindowPlacement::freeAreaAt(over->center()) : WindowPlacement::freeArea(*this);
    return WindowPlacement::geometry(size(), size(), free, frame, over);
}

} // namespace velmora
