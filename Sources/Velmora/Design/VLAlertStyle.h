#pragma once

#include <QObject>

class QApplication;
class QMessageBox;

namespace velmora {

// Gives every message box the application shows the design system's look as
// it appears: the design's symbol in place of the stock icon, tinted for the
// kind of message, the accepting button prominent, a destructive one in the
// warning tint, the others bordered. Keys keep their meaning: Return takes
// the default button, Escape the cancelling one.
class VLAlertStyle : public QObject {
    Q_OBJECT

public:
    // Watches the application's message boxes from now on; the watcher is
    // the application's child.
    static void install(QApplication& application);
    // The look itself, for one box; safe to apply again.
    static void apply(QMessageBox& box);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

} // namespace velmora
