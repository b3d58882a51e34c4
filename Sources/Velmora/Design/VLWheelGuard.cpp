#include "VLWheelGuard.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QScrollBar>
#include <QWheelEvent>

namespace velmora {
namespace {

// The scrolling pages around `widget`, the nearest first. A scroll bar is
// not a page: it is a part of one.
QList<QAbstractScrollArea*> enclosingPages(QWidget& widget) {
    QList<QAbstractScrollArea*> pages;
    for (QWidget* ancestor = widget.parentWidget(); ancestor != nullptr;
         ancestor = ancestor->parentWidget()) {
        if (auto* page = qobject_cast<QAbstractScrollArea*>(ancestor)) {
            pages.append(page);
        }
        if (ancestor->isWindow()) {
            break;
        }
    }
    return pages;
}

// Hands the wheel to the pages, the nearest first, until one takes it.
void scrollPages(const QList<QAbstractScrollArea*>& pages, const QWheelEvent& wheel) {
    for (QAbstractScrollArea* page : pages) {
        QWidget* viewport = page->viewport();
        QWheelEvent forwarded(viewport->mapFromGlobal(wheel.globalPosition()),
                              wheel.globalPosition(), wheel.pixelDelta(), wheel.angleDelta(),
                              wheel.buttons(), wheel.modifiers(), wheel.phase(), wheel.inverted(),
                              wheel.source(), wheel.pointingDevice());
        forwarded.setAccepted(false);
        QCoreApplication::sendEvent(viewport, &forwarded);
        if (forwarded.isAccepted()) {
            return;
        }
    }
}

// Set on a control that refuses the wheel.
constexpr char wheelRefused[] = "vlWheelRefused";

// Takes every wheel event from the control it watches and hands it to the
// pages around it.
class RefusedWheel : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) {
            return false;
        }
        if (auto* control = qobject_cast<QWidget*>(watched)) {
            scrollPages(enclosingPages(*control), *static_cast<QWheelEvent*>(event));
        }
        return true;
    }
};

} // namespace

void VLWheelGuard::refuseWheel(QWidget& control) {
    if (control.property(wheelRefused).toBool()) {
        return;
    }
    control.setProperty(wheelRefused, true);
    control.installEventFilter(new RefusedWheel(&control));
}

void VLWheelGuard::install(QApplication& application) {
    if (application.findChild<VLWheelGuard*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    application.installEventFilter(new VLWheelGuard(&application));
}

bool VLWheelGuard::isGuarded(const QWidget& widget) {
    if (qobject_cast<const QScrollBar*>(&widget) != nullptr) {
        return false;
    }
    return qobject_cast<const QComboBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&widget) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&widget) != nullptr;
}

bool VLWheelGuard::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Polish && type != QEvent::Wheel) {
        return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || !isGuarded(*widget)) {
        return false;
    }
    if (type == QEvent::Polish) {
        // The wheel alone never gives such a control the focus.
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus) {
            widget->setFocusPolicy(Qt::StrongFocus);
        }
        return false;
    }
    if (widget->hasFocus()) {
        return false;
    }
    const QList<QAbstractScrollArea*> pages = enclosingPages(*widget);
    if (pages.isEmpty()) {
        return false;
    }
    scrollPages(pages, *static_cast<QWheelEvent*>(event));
    return true;
}

} // namespace velmora
