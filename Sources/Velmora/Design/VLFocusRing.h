#pragma once

#include <QObject>
#include <QPointer>

class QApplication;
class QWidget;

namespace velmora {

// Draws the keyboard-focus ring around controls that paint themselves (cards,
// chips, the record button, the pill's buttons) when Tab or Backtab brings
// the focus to them: a 2 px ring in the style sheet's focus colour, on top
// of the control, for as long as it keeps the focus. Controls whose look the
// style sheet gives already show their own ring and get none from here.
class VLFocusRing : public QObject {
    Q_OBJECT

public:
    // Watches the application's focus from now on; the watcher is the
    // application's child.
    static void install(QApplication& application);
    // Whether `widget` is left to draw its own focus.
    static bool drawsOwnFocus(const QWidget& widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    void show(QWidget& control);
    void hide();

    QPointer<QWidget> control_;
    QPointer<QWidget> ring_;
};

} // namespace velmora
