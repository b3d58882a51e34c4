// The section's actions: measuring, trimming, backing up and repairing on a
// worker thread, the folders shown in the file manager, and the reset.

#include "AdvancedDataSettingsSection.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/Data/DataManagementSupportBackup.h"
#include "VelmoraCore/Library/Data/DataManagementSupportUsage.h"
#include "VelmoraCore/Library/Data/HistoryPersistenceRepairError.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Store/StorageLimitTrim.h"
#include "VelmoraCore/Settings/Advanced/DataStorageSettings.h"
#include "VelmoraCore/Support/ExceptionDescription.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QMessageBox>
#include <QPushButton>

#include <exception>
#include <system_error>
#include <utility>

namespace velmora {

namespace Settings = DataStorageSettings;

// Work on the worker thread, one at a time.

void AdvancedDataSettingsSection::begin() {
    // The callers test busy_ before coming here, because begin() itself doesn't refuse a second
    // start. Each begin() needs a matching end(), or the section stays busy.
    busy_ = true;
    showBusy();
}

// A measurement asked for during the work starts from here, so busy_ can be true again on return.
// Callers test it afterwards to see whether the work has really come to rest.
void AdvancedDataSettingsSection::end() {
    busy_ = false;
    showBusy();
    // The flag is cleared before the call, and busy_ is already false. With busy_ still set,
    // refreshUsageSnapshot() would just raise the flag again and measure nothing.
    if (std::exchange(snapshotPending_, false)) {
        refreshUsageSnapshot();
    }
}

void AdvancedDataSettingsSection::refreshUsageSnapshot() {
    // Several requests during one piece of work collapse into a single later measurement, since
    // they all set the same flag.
    if (busy_) {
        // Measured once the running work is done.
        snapshotPending_ = true;
        return;
    }
    begin();
    // The coroutine starts at once and goes on after this handle is dropped. It is static and
    // takes its arguments by value, so it doesn't depend on the section still existing when it
    // resumes.
    [[maybe_unused]] const QCoro::Task<> running =
        measure(QPointer<AdvancedDataSettingsSection>(this), dataLocations_, fileOperations_);
}

QCoro::Task<> AdvancedDataSettingsSection::measure(QPointer<AdvancedDataSettingsSection> section,
                                                   VelmoraDataLocations locations,
                                                   std::shared_ptr<FileOperations> files) {
    auto work = [locations, files] {
        return DataManagementSupport::makeUsageSnapshot(locations, *files);
    };
    QCoro::Task<VelmoraDataUsageSnapshot> measuring = runOnWorkerThread(std::move(work));
    const VelmoraDataUsageSnapshot snapshot = co_await std::move(measuring);
    // The section may have been destroyed during the wait. The QPointer is null then, and the
    // result is dropped.
    if (!section) {
        co_return;
    }
    section->usageSnapshot_ = snapshot;
    section->showSnapshot();
    section->end();
    // If end() started a queued measurement, the signal is left to that one. Two requests in a row
    // thus give one workFinished, after the second snapshot is shown.
    if (!section->busy_) {
        Q_EMIT section->workFinished();
    }
}

void AdvancedDataSettingsSection::applyStorageLimits() {
    if (busy_) {
        return;
    }
    begin();
    // The meeting store is made here, before the worker starts, so the factory isn't called on the
    // worker thread.
    [[maybe_unused]] const QCoro::Task<> running =
        trim(QPointer<AdvancedDataSettingsSection>(this), retainedRecordingStore_,
             std::make_shared<MeetingAssetStore>(makeMeetingAssetStore_()));
}

QCoro::Task<> AdvancedDataSettingsSection::trim(QPointer<AdvancedDataSettingsSection> section,
                                                std::shared_ptr<RetainedRecordingStore> recordings,
                                                std::shared_ptr<MeetingAssetStore> meetingAssets) {
    // The captured shared pointers keep both stores alive for the worker, even if the section goes
    // away meanwhile.
    auto work = [recordings, meetingAssets] {
        return StorageLimitTrim::run(*recordings, *meetingAssets);
    };
    QCoro::Task<StorageLimitTrim> trimming = runOnWorkerThread(std::move(work));
    const StorageLimitTrim trimmed = co_await std::move(trimming);
    if (!section) {
        co_return;
    }
    // Whatever was removed, the meetings stop pointing at it.
    trimmed.pruneMeetingReferences(requiredService(section->meetingStore_, "meetingStore"));
    section->finishAction(trimmed.statusMessage(), true);
}

void AdvancedDataSettingsSection::createRecoveryBackup() {
    if (busy_) {
        return;
    }
    // Taken once, before the work starts, so the backup is named for the moment it was asked for
    // and not for when the worker gets to it.
    const QDateTime timestamp = now();
    std::function<std::filesystem::path()> job;
    // The manager exports the store itself when it reports that it can. Otherwise the backup is
    // made from the data locations through the file operations.
    if (historyManager_.canExportPersistentStoreBackup()) {
        // The job captures the manager's pointer and not the section, so it can finish after the
        // section is gone.
        TranscriptionHistoryManager* history = &historyManager_;
        job = [history, timestamp] {
            return history->exportPersistentStoreBackup(timestamp);
        };
    } else {
        job = [locations = dataLocations_, files = fileOperations_, timestamp] {
            return DataManagementSupport::createRecoveryBackup(locations, *files, timestamp);
        };
    }
    begin();
    [[maybe_unused]] const QCoro::Task<> running =
        backUp(QPointer<AdvancedDataSettingsSection>(this), std::move(job));
}

QCoro::Task<> AdvancedDataSettingsSection::backUp(QPointer<AdvancedDataSettingsSection> section,
                                                  std::function<std::filesystem::path()> job) {
    // Stays empty when the job throws. That one fact later picks both the message and the success
    // flag.
    std::optional<std::filesystem::path> folder;
    QString failure;
    // An exception from the job comes out of co_await. It has to be turned into text here, because
    // the caller drops the task and nobody would receive it.
    try {
        QCoro::Task<std::filesystem::path> copying = runOnWorkerThread(std::move(job));
        folder = co_await std::move(copying);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (!section) {
        co_return;
    }
    section->finishAction(folder ? Settings::backupSavedMessage(*folder)
                                 : Settings::backupFailedMessage(failure),
                          folder.has_value());
}

void AdvancedDataSettingsSection::askToRepair() {
    // The alert deletes itself on closing, which clears the QPointer. So one question is open at a
    // time, and it can be asked again after an answer.
    if (repairConfirmation_) {
        return;
    }
    QMessageBox* alert = makeAlert(
        QStringLiteral("repairConfirmation"), QStringLiteral("Repair Saved Library Store"),
        AppBranding::displayName +
            QStringLiteral(" will create a recovery backup first, then remove the "
                           "broken Library store files. Relaunch the app after repair "
                           "so it can build a fresh persistent store."),
        QStringLiteral("Repair"), QStringLiteral("repairConfirmButton"),
        QStringLiteral("repairCancelButton"));
    QAbstractButton* confirm =
        alert->findChild<QPushButton*>(QStringLiteral("repairConfirmButton"));
    // open() returns at once, so the answer arrives through this signal. The clicked button is
    // compared because custom buttons have no standard result code to test.
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        if (alert->clickedButton() == confirm) {
            repairPersistentStore();
        }
    });
    repairConfirmation_ = alert;
    alert->open();
}

void AdvancedDataSettingsSection::repairPersistentStore() {
    // Tested at the time of the answer, since askToRepair() opens the question without looking at
    // busy_.
    if (busy_) {
        return;
    }
    // Recovery mode, once entered, lasts for the rest of the run, so the
    // repair on the worker finds the mode checked here.
    if (!historyManager_.persistenceMode().isTemporaryRecovery()) {
        // Built for its message and not thrown. finishAction() runs here without a begin(), which
        // is harmless to busy_ because it is already false.
        const HistoryPersistenceRepairError unavailable(
            HistoryPersistenceRepairError::Kind::repairUnavailable);
        finishAction(Settings::repairFailedMessage(unavailable.message()), false);
        return;
    }
    begin();
    [[maybe_unused]] const QCoro::Task<> running =
        repair(QPointer<AdvancedDataSettingsSection>(this), &historyManager_, now());
}

QCoro::Task<> AdvancedDataSettingsSection::repair(QPointer<AdvancedDataSettingsSection> section,
                                                  TranscriptionHistoryManager* history,
                                                  QDateTime timestamp) {
    std::optional<HistoryPersistenceRepairResult> result;
    QString failure;
    try {
        auto work = [history, timestamp] {
            return history->repairPersistentStore(timestamp);
        };
        QCoro::Task<HistoryPersistenceRepairResult> repairing = runOnWorkerThread(std::move(work));
        result = co_await std::move(repairing);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    if (!section) {
        co_return;
    }
    section->finishAction(result ? Settings::repairSavedMessage(*result)
                                 : Settings::repairFailedMessage(failure),
                          result.has_value());
}

// Shows the outcome, then releases the busy state. After a successful backup the flag is set,
// end() starts measuring, busy_ is true again, and measure() sends workFinished. After a failed
// one with no refresh waiting, the signal is sent from here.
void AdvancedDataSettingsSection::finishAction(std::optional<QString> status, bool succeeded) {
    actionStatus_ = std::move(status);
    showStatus();
    showRecovery();
    // Only a finished action changes what the folders take.
    snapshotPending_ = snapshotPending_ || succeeded;
    end();
    if (!busy_) {
        Q_EMIT workFinished();
    }
}

// Folders and the reset.

void AdvancedDataSettingsSection::revealHistoryStore() {
    // The error_code overload doesn't throw. A path that can't be examined counts as absent, and
    // the support folder is opened instead.
    std::error_code error;
    if (std::filesystem::exists(dataLocations_.historyStoreURL, error)) {
        desktop_->revealFile(dataLocations_.historyStoreURL);
        return;
    }
    openDirectory(dataLocations_.applicationSupportDirectory);
}

void AdvancedDataSettingsSection::openDirectory(const std::filesystem::path& folder) {
    try {
        fileOperations_->createDirectory(folder);
    } catch (const std::exception&) {
        // Opened all the same: the file manager says what is wrong.
    }
    desktop_->showFolder(folder);
}

void AdvancedDataSettingsSection::askToReset() {
    if (resetConfirmation_) {
        return;
    }
    QMessageBox* alert = makeAlert(
        QStringLiteral("resetConfirmation"), QStringLiteral("Reset All Settings"),
        QStringLiteral("This will reset all transcription, output, and engine settings to their "
                       "defaults. API keys and modes are not affected."),
        QStringLiteral("Reset"), QStringLiteral("resetConfirmButton"),
        QStringLiteral("resetCancelButton"));
    QAbstractButton* confirm = alert->findChild<QPushButton*>(QStringLiteral("resetConfirmButton"));
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        if (alert->clickedButton() == confirm) {
            // Runs directly, without begin() or a worker, as it works on the settings store and
            // not on the data folders.
            Settings::resetToDefaults(*defaults_);
        }
    });
    resetConfirmation_ = alert;
    alert->open();
}

// Builds the alert without opening it. Callers find the confirm button by confirmName, so that
// name must match the one they look up.
QMessageBox* AdvancedDataSettingsSection::makeAlert(const QString& objectName, const QString& title,
                                                    const QString& text, const QString& confirm,
                                                    const QString& confirmName,
                                                    const QString& cancelName) {
    auto* alert = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
    alert->setObjectName(objectName);
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    QPushButton* confirmButton = alert->addButton(confirm, QMessageBox::DestructiveRole);
    confirmButton->setObjectName(confirmName);
    QPushButton* cancelButton = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancelButton->setObjectName(cancelName);
    // Enter therefore cancels, and so does Escape, through the button's reject role. The
    // destructive choice needs a deliberate click.
    alert->setDefaultButton(cancelButton);
    return alert;
}

} // namespace velmora
