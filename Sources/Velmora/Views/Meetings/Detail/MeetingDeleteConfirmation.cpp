/*
 * Builds the delete warning without showing it, and hands back the box together with the button
 * that means yes.
 */
#include "MeetingDeleteConfirmation.h"

#include <QMessageBox>
#include <QPushButton>

namespace velmora {

MeetingDeleteConfirmation MeetingDeleteConfirmation::make(const QString& title, QWidget& parent) {
    auto* alert = new QMessageBox(
        QMessageBox::Warning, title,
        QStringLiteral(
            "This removes the meeting, its captured source files, and linked Library records."),
        QMessageBox::NoButton, &parent);
    alert->setObjectName(QStringLiteral("deleteMeetingConfirmation"));
    // Both returned pointers dangle once the box has closed, since the button is its child.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    QPushButton* confirm = alert->addButton(QStringLiteral("Delete"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("deleteMeetingConfirmButton"));
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("deleteMeetingCancelButton"));
    // Enter therefore cancels. Escape does too, as Cancel is the only button with the reject role.
    alert->setDefaultButton(cancel);
    return {alert, confirm};
}

} // namespace velmora
