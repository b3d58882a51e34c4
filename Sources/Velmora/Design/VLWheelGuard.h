#pragma once

#include <QObject>

class QApplication;
class QWidget;

namespace velmora {

// Keeps the mouse wheel from changing a setting while the user scrolls a
// page: inside a scrolling page a combo box, spin box or slider takes the
// wheel only once it has the keyboard focus (a click or Tab gives it, the
// wheel no longer does); until then the wheel scrolls the page under it.
// Such controls outside a scrolling page keep the wheel as usual.
//
// A control whose change reaches outside the program (the computer's output
// device) never takes the wheel, focused or not, also after its list was
// opened and closed: it changes only by a click in its list or a key while
// it has the focus; the wheel over it scrolls the page.
class VLWheelGuard : public QObject {
    Q_OBJECT

public:
    // Watches the application's wheel events from now on; the watcher is
    // the application's child.
    static void install(QApplication& application);
    // Whether `widget` is a control whose value the wheel changes.
    static bool isGuarded(const QWidget& widget);
    // Keeps the wheel from `control` for good (see above); the watcher is
    // the control's child.
    static void refuseWheel(QWidget& control);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace velmora
