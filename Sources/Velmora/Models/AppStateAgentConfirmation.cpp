// The alert in which the user confirms an agent's action.

#include "AppStateParts.h"
#include "Velmora/Design/OwnedMessageBox.h"
#include "VelmoraCore/Enhancement/Agent/AgentActionConfirmationPolicy.h"

#include <QMessageBox>
#include <QPushButton>
#include <qcoro/qcorosignal.h>

#include <memory>

namespace velmora {

QCoro::Task<bool> AppState::showAgentConfirmation(AgentAction action) {
    const std::optional<AgentActionConfirmationDescriptor> descriptor =
        AgentActionConfirmationPolicy::descriptor(action);
    if (!descriptor) {
        co_return false;
    }
    // The alert belongs to this wait alone; it is answered through its own
    // signal, without a nested event loop.
    const auto alert = std::make_unique<OwnedMessageBox>(
        agentConfirmationOwner ? agentConfirmationOwner() : MessageBoxOwner{});
    alert->setObjectName(QStringLiteral("agentConfirmation"));
    alert->setWindowModality(Qt::ApplicationModal);
    alert->setWindowTitle(descriptor->title);
    alert->setText(descriptor->title);
    alert->setInformativeText(descriptor->message);
    alert->setIcon(descriptor->isWarning ? QMessageBox::Warning : QMessageBox::Information);
    QPushButton* const cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("agentCancelButton"));
    QPushButton* const confirm =
        alert->addButton(descriptor->confirmButtonTitle, QMessageBox::AcceptRole);
    confirm->setObjectName(QStringLiteral("agentConfirmButton"));
    // Return and Escape both answer "Cancel".
    alert->setDefaultButton(cancel);
    alert->setEscapeButton(cancel);
    alert->show();
    alert->raise();
    alert->activateWindow();
    QMessageBox* const shown = alert.get();
    QCoro::Task<std::optional<int>> answered =
        qCoro(shown, &QMessageBox::finished, std::chrono::milliseconds(-1));
    co_await std::move(answered);
    co_return alert->clickedButton() == confirm;
}

} // namespace velmora
