/*
 * An application-wide event filter that keeps at most one ring overlay, remembered together with
 * its control. Focus arriving at a widget first takes the current ring down, then puts up a new
 * one if it came by keyboard and the widget does not draw its own. Losing the focus removes the
 * ring, and resizing the control refits it.
 */
#include "VLFocusRing.h"

#include "VLRadius.h"
#include "VLStyleSheet.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace velmora {
namespace {

constexpr double ringWidth = 2;

// The ring itself: a child as large as its control, painted after it and
// letting every click through.
class RingOverlay final : public QWidget {
public:
    explicit RingOverlay(QWidget& control) : QWidget(&control) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        follow();
    }

    // Qt does not resize a plain child with its parent, so this runs again on every resize of the
    // control. Raising keeps the ring above the control's other children.
    void follow() {
        setGeometry(parentWidget()->rect());
        raise();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path: without this inset of 1, half of the 2 px line would
        // fall outside the widget and be clipped.
        const double inset = ringWidth / 2;
        QPainterPath outline;
        outline.addRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset),
                               VLRadius::tag + 2, VLRadius::tag + 2);
        painter.strokePath(outline, QPen(VLStyleSheet::focusRingColor(), ringWidth));
    }
};

bool isKeyboardReason(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason;
}

} // namespace

void VLFocusRing::install(QApplication& application) {
    // A second filter would draw a second ring, so a repeated call does nothing.
    if (application.findChild<VLFocusRing*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    application.installEventFilter(new VLFocusRing(&application));
}

// The last test looks at the parent, so that an item view's viewport, a direct child of the view,
// counts as well.
bool VLFocusRing::drawsOwnFocus(const QWidget& widget) {
    return widget.property(VLStyleSheet::buttonProperty).isValid() ||
           qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const QTextEdit*>(&widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
           qobject_cast<const QComboBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(&widget) != nullptr ||
           qobject_cast<const QAbstractItemView*>(widget.parentWidget()) != nullptr;
}

bool VLFocusRing::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::FocusIn:
        if (auto* widget = qobject_cast<QWidget*>(watched)) {
            const auto* focus = static_cast<QFocusEvent*>(event);
            // Runs whatever the reason, so a click that moves the focus never leaves an older ring
            // behind.
            hide();
            if (isKeyboardReason(focus->reason()) && !drawsOwnFocus(*widget)) {
                show(*widget);
            }
        }
        break;
    case QEvent::FocusOut:
        if (watched == control_) {
            hide();
        }
        break;
    case QEvent::Resize:
        if (watched == control_ && ring_) {
            static_cast<RingOverlay*>(ring_.data())->follow();
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void VLFocusRing::show(QWidget& control) {
    control_ = &control;
    auto* ring = new RingOverlay(control);
    // A child created after its parent became visible stays hidden until it is shown explicitly.
    ring->show();
    ring_ = ring;
}

void VLFocusRing::hide() {
    // The ring is the control's child and dies with it, which leaves this pointer null. Otherwise
    // deletion waits for the event loop, as an event is being delivered, and hiding makes the ring
    // vanish at once.
    if (ring_) {
        ring_->deleteLater();
        ring_->hide();
    }
    ring_.clear();
    control_.clear();
}

} // namespace velmora
