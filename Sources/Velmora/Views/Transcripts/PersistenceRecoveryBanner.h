#pragma once

#include "Velmora/Design/VLTintedPanel.h"

#include <QDateTime>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class QMessageBox;
class QPushButton;

namespace velmora {

class TranscriptionHistoryManager;
class VLLabel;

// The warning shown while the library runs on its temporary recovery
// store: back the saved store up, repair it (back up and remove it, so the
// next launch rebuilds it), or open the Advanced settings. The outcome of
// the last backup or repair stays in a status line.
class PersistenceRecoveryBanner : public VLTintedPanel {
    Q_OBJECT

public:
    PersistenceRecoveryBanner(TranscriptionHistoryManager& historyManager, const QString& message,
                              std::function<void()> openSettings, std::function<QDateTime()> now,
                              QWidget* parent = nullptr);

    const std::optional<QString>& actionStatus() const { return actionStatus_; }
    // The repair confirmation while it is up.
    QMessageBox* repairConfirmation() const { return repairConfirmation_; }

private:
    void refresh();
    void createBackup();
    void askToRepair();
    void repair();

    TranscriptionHistoryManager& historyManager_;
    const std::function<QDateTime()> now_;
    QPushButton* backupButton_;
    QPushButton* repairButton_;
    VLLabel* status_;
    std::optional<QString> actionStatus_;
    QPointer<QMessageBox> repairConfirmation_;
};

} // namespace velmora
