#pragma once

#include <QString>

class QMessageBox;
class QPushButton;
class QWidget;

namespace velmora {

// The window-modal warning that asks before a meeting is deleted, with
// "Delete" and the default "Cancel". It deletes itself once closed; the
// caller opens it and compares the clicked button with `confirm`.
struct MeetingDeleteConfirmation {
    QMessageBox* alert;
    QPushButton* confirm;

    static MeetingDeleteConfirmation make(const QString& title, QWidget& parent);
};

} // namespace velmora
