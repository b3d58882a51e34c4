#pragma once

#include <QApplication>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>
#include <QWidget>

namespace dantrel::test {

// Notches of the mouse wheel over the middle of `control` (positive: away
// from the user), delivered as the window system delivers them: to the part
// under the pointer, climbing to its parents while none takes it, focusing
// by the focus policies.
inline void turnWheelOver(QWidget& control, int notches) {
    const QPoint middle = control.rect().center();
    QWidget* target = control.childAt(middle);
    if (target == nullptr) {
        target = &control;
    }
    const QPoint local = target->mapFrom(&control, middle);
    QWheelEvent wheel(local, target->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    qApp->notify(target, &wheel);
    QCoreApplication::processEvents();
}

} // namespace dantrel::test
