#pragma once

#include "Velmora/Services/Desktop/DesktopActions.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/Records/VelmoraDataUsageSnapshot.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QPushButton;

namespace velmora {

class MeetingAssetStore;
class MeetingCaptureStore;
class RetainedRecordingStore;
class SDivider;
class TranscriptionHistoryManager;
class UserDefaultsStore;
class VLLabel;

// The "Data" section of the advanced settings: where the application keeps
// its data and how much each part takes, the storage limits of retained
// dictation audio and meeting audio with a way to trim to them now, the
// Library's recovery backups and (in recovery mode) the repair of its saved
// store, the data folders opened in the file manager, and the reset of the
// transcription, output and engine preferences.
//
// Measuring, trimming, backing up and repairing walk and copy folders, so
// they run on a worker thread, one at a time, with the data buttons
// disabled until the outcome is shown.
class AdvancedDataSettingsSection : public QWidget {
    Q_OBJECT

public:
    struct Environment {
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults;
        // The current user's locations when none.
        std::optional<VelmoraDataLocations> dataLocations;
        // The library and the meeting store (the store is reached when the
        // limits are applied); they must outlive the section and its work.
        TranscriptionHistoryManager* historyManager = nullptr;
        MeetingCaptureStore* meetingStore = nullptr;
        std::shared_ptr<RetainedRecordingStore> retainedRecordingStore;
        // The store whose folders "Apply Limits Now" trims; the
        // application's meeting folders under their setting when empty.
        std::function<MeetingAssetStore()> makeMeetingAssetStore;
        // What the trimming and the backup work through; required.
        std::shared_ptr<FileOperations> fileOperations;
        // The time a backup is named for; the current time when empty.
        std::function<QDateTime()> now;
        // Shows the store and its folders; required.
        std::shared_ptr<const DesktopActions> desktop{};
        // Must be handed in.
        ContinuousClock* clock = nullptr;
    };

    explicit AdvancedDataSettingsSection(Environment environment, QWidget* parent = nullptr);
    ~AdvancedDataSettingsSection() override;

    const VelmoraDataUsageSnapshot& usageSnapshot() const { return usageSnapshot_; }
    const std::optional<QString>& actionStatus() const { return actionStatus_; }
    // A measurement, trim, backup or repair is running.
    bool isBusy() const { return busy_; }
    QMessageBox* resetConfirmation() const { return resetConfirmation_; }
    QMessageBox* repairConfirmation() const { return repairConfirmation_; }

    void refreshUsageSnapshot();
    void applyStorageLimits();
    void createRecoveryBackup();
    void revealHistoryStore();
    // Creates the folder (an error is ignored), then shows it.
    void openDirectory(const std::filesystem::path& folder);
    void askToRepair();
    void askToReset();

Q_SIGNALS:
    // Work on the worker thread ended and its outcome is shown.
    void workFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    enum class Work { snapshot, limits, backup, repair };

    QWidget* buildRecoveryCard();
    QWidget* buildManagedStorageRow();
    QWidget* buildLimitRow(const QString& title, const QString& description, const QString& key,
                           qint64 fallback, const char* objectName);
    QWidget* buildApplyRow();
    QWidget* buildLocationRow(const QString& title, const QString& location, const char* name,
                              std::function<void()> reveal, VLLabel*& usage);
    QWidget* buildBackupsRow();
    QWidget* buildLastRow();
    QMessageBox* makeAlert(const QString& objectName, const QString& title, const QString& text,
                           const QString& confirm, const QString& confirmName,
                           const QString& cancelName);

    void repairPersistentStore();
    void begin();
    void end();
    static QCoro::Task<> measure(QPointer<AdvancedDataSettingsSection> section,
                                 VelmoraDataLocations locations,
                                 std::shared_ptr<FileOperations> files);
    static QCoro::Task<> trim(QPointer<AdvancedDataSettingsSection> section,
                              std::shared_ptr<RetainedRecordingStore> recordings,
                              std::shared_ptr<MeetingAssetStore> meetingAssets);
    static QCoro::Task<> backUp(QPointer<AdvancedDataSettingsSection> section,
                                std::function<std::filesystem::path()> job);
    static QCoro::Task<> repair(QPointer<AdvancedDataSettingsSection> section,
                                TranscriptionHistoryManager* history, QDateTime timestamp);
    void finishAction(std::optional<QString> status, bool succeeded);
    void showRecovery();
    void showSnapshot();
    void showStatus();
    void showBusy();
    QDateTime now() const;

    const std::shared_ptr<UserDefaultsStore> defaults_;
    const VelmoraDataLocations dataLocations_;
    TranscriptionHistoryManager& historyManager_;
    MeetingCaptureStore* meetingStore_;
    const std::shared_ptr<RetainedRecordingStore> retainedRecordingStore_;
    const std::function<MeetingAssetStore()> makeMeetingAssetStore_;
    const std::shared_ptr<FileOperations> fileOperations_;
    const std::function<QDateTime()> now_;
    const std::shared_ptr<const DesktopActions> desktop_;
    ContinuousClock& clock_;

    VelmoraDataUsageSnapshot usageSnapshot_;
    std::optional<QString> actionStatus_;
    bool busy_ = false;
    bool snapshotPending_ = false;

    QWidget* recoveryCard_ = nullptr;
    SDivider* recoveryDivider_ = nullptr;
    VLLabel* recoveryMessage_ = nullptr;
    QPushButton* recoveryBackupButton_ = nullptr;
    QPushButton* repairButton_ = nullptr;
    VLLabel* footprint_ = nullptr;
    QPushButton* refreshButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    VLLabel* historyStoreUsage_ = nullptr;
    VLLabel* meetingsUsage_ = nullptr;
    VLLabel* recordingsUsage_ = nullptr;
    VLLabel* modelsUsage_ = nullptr;
    QPushButton* backupButton_ = nullptr;
    VLLabel* status_ = nullptr;
    QPointer<QMessageBox> resetConfirmation_;
    QPointer<QMessageBox> repairConfirmation_;
};

} // namespace velmora
