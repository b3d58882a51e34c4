#pragma once

#include "Velmora/Models/ReadinessDiagnosticsSources.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Library/Records/VelmoraDataUsageSnapshot.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionGroup.h"
#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticsSummary.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"
#include "VelmoraCore/Text/Insertion/PasteIntoOtherApps.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace velmora {

class AIEnhancementProviderHealth;
class APIKeyManager;
class AppState;
class HotkeyRoadStatus;
class ModeManager;
class PermissionsManager;
class ReadinessDiagnosticRow;
class ReadinessSummaryCard;
class RunningNotesStore;
class SSection;
class TranscriptionHistoryManager;
class UserDefaultsStore;
class WhisperModelManager;

// The Diagnostics page: whether dictation can start right now and what is
// missing. A summary card heads one section of setup rows (microphone,
// hotkey, insertion, engine, output, AI) and one of runtime rows (model
// memory, storage, app identity), each in the cluster of its section group;
// a third group and beyond are not shown. Every row offers at most one
// action: a permission request (or its system settings once asked), a
// settings page, a workspace, or measuring storage again.
//
// The report is rebuilt once per batch of changes of the objects it reads.
// Storage is measured on a worker thread when the page is made, each time
// it is shown and on "Refresh"; the page shows the last finished
// measurement (zeros before the first) and keeps only the newest result.
class ReadinessDiagnosticsView : public QWidget {
    Q_OBJECT

public:
    static inline const QString storageRefreshedFeedback =
        QStringLiteral("Storage totals refreshed.");

    struct Environment {
        AppState& appState;
        WhisperModelManager& modelManager;
        QList<SettingsWindowSectionGroup> groups;
        // Required (the settings catalogue hands in the root's).
        PermissionsManager* permissions = nullptr;
        ModeManager* modeManager = nullptr;
        TranscriptionHistoryManager* history = nullptr;
        // The application's settings; required.
        std::shared_ptr<UserDefaultsStore> defaults{};
        const APIKeyManager* apiKeys = nullptr;
        AIEnhancementProviderHealth* providerHealth = nullptr;
        const RunningNotesStore* runningNotes = nullptr;
        // The running program when none.
        std::optional<AppInstallContext> installContext{};
        // The current user's data folders, resolved for each measurement.
        std::function<VelmoraDataLocations()> locations{};
        // Required.
        std::shared_ptr<FileOperations> fileOperations{};
        // Must be handed in.
        ContinuousClock* clock = nullptr;
        // The road the global hotkey takes; with one, a row names it.
        std::shared_ptr<HotkeyRoadStatus> hotkeyRoad{};
        // How dictated text reaches other applications, and the "Ask Again"
        // after a refusal; on Wayland the Insert row tells the first.
        std::function<PasteIntoOtherApps::Status()> pasteIntoOtherApps{};
        std::function<void()> allowAskingToTypeAgain{};
    };

    explicit ReadinessDiagnosticsView(Environment environment, QWidget* parent = nullptr);
    ~ReadinessDiagnosticsView() override;

    const ReadinessDiagnosticsSummary& summary() const { return summary_; }
    const VelmoraDataUsageSnapshot& usageSnapshot() const { return usageSnapshot_; }
    const std::optional<QString>& refreshedStorageFeedback() const {
        return refreshedStorageFeedback_;
    }
    // A measurement is running on the worker.
    bool isMeasuringStorage() const { return pendingMeasurements_ > 0; }

    // Carries out a row's action.
    void perform(const ReadinessDiagnosticDestination& destination);
    // Builds the report from the current state and redraws.
    void refresh();

    ReadinessSummaryCard& summaryCard() const { return *card_; }
    // The rows of the setup and the runtime sections, in order (empty for
    // a section that is not shown).
    const QList<ReadinessDiagnosticRow*>& setupRows() const { return setupRows_; }
    const QList<ReadinessDiagnosticRow*>& runtimeRows() const { return runtimeRows_; }

Q_SIGNALS:
    // A storage measurement has arrived and is shown.
    void storageMeasured();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildCluster(const SettingsWindowSectionGroup& group, int itemCount,
                          QList<ReadinessDiagnosticRow*>& rows, SSection*& section);
    void connectSources();
    // Rebuilds the report at the next turn of the event loop, once however
    // often asked before then.
    void scheduleRefresh();
    // Starts a measurement on the worker; refreshed: asked by the storage
    // action, whose feedback shows once the newest measurement arrives.
    void measureStorage(bool refreshed);
    void showStorageFeedback();

    Environment environment_;
    AppInstallContext installContext_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    PermissionsManager& permissions_;
    ModeManager& modeManager_;
    ReadinessDiagnosticsSources sources_;
    ReadinessDiagnosticsSummary summary_;
    VelmoraDataUsageSnapshot usageSnapshot_;
    std::optional<QString> refreshedStorageFeedback_;
    quint64 measurementGeneration_ = 0;
    int pendingMeasurements_ = 0;
    bool refreshRequested_ = false;
    bool refreshScheduled_ = false;

    ReadinessSummaryCard* card_ = nullptr;
    SSection* runtimeSection_ = nullptr;
    QList<ReadinessDiagnosticRow*> setupRows_;
    QList<ReadinessDiagnosticRow*> runtimeRows_;
};

} // namespace velmora
