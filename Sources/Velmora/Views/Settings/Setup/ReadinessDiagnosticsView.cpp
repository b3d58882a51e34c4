/*
 * Shows a summary card above up to two clusters of diagnostic rows and draws them all from one
 * summary. Change signals from its sources lead to scheduleRefresh, which merges a burst of them
 * into one refresh; refresh gathers the inputs, makes the summary and hands its items to the rows
 * by position. Storage use is measured on a worker thread and kept in usageSnapshot_, which
 * refresh reads. A row's button comes back through perform, which navigates, asks for a permission
 * or starts a new measurement.
 */
#include "ReadinessDiagnosticsView.h"

#include "ReadinessDiagnosticRow.h"
#include "ReadinessSummaryCard.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsFeatureCluster.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/DataManagementSupportUsage.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadGuide.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyRoadStatus.h"

#include <QFutureWatcher>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorotask.h>

#include <utility>

namespace velmora {

namespace {

// The setup rows, then the runtime rows.
constexpr int setupItemCount = 6;
// Rows are made from these counts before any summary exists, so they must match the number of
// items the summary yields. An item beyond the last row is not shown.
constexpr int runtimeItemCount = 3;
constexpr int pageSpacing = 32;

// Runs before the other members are set up, because the constructor dereferences the install
// context straight afterwards. Values that were handed in are kept; only missing ones are filled.
ReadinessDiagnosticsView::Environment resolved(ReadinessDiagnosticsView::Environment environment) {
    requiredService(environment.defaults, "defaults");
    if (!environment.installContext) {
        environment.installContext = AppInstallContext::current();
    }
    requiredService(environment.fileOperations, "file operations");
    if (!environment.locations) {
        // The callback holds its own copy of the file operations pointer because measureStorage
        // runs it on a worker thread. The locations are therefore resolved at each measurement,
        // not when the page is made.
        environment.locations = [files = environment.fileOperations] {
            return VelmoraDataLocations::resolve(files);
        };
    }
    return environment;
}

} // namespace

// The later members read environment_, not the parameter, which has been moved from. Members are
// initialised in declaration order, so environment_ has to be declared before those that use it.
ReadinessDiagnosticsView::ReadinessDiagnosticsView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , environment_(resolved(std::move(environment)))
    , installContext_(*environment_.installContext)
    , defaults_(environment_.defaults)
    , permissions_(requiredService(environment_.permissions, "permissions"))
    , modeManager_(requiredService(environment_.modeManager, "modeManager"))
    , sources_{
          .appState = environment_.appState,
          .modelManager = environment_.modelManager,
          .permissions = permissions_,
          .modeManager = modeManager_,
          .history = requiredService(environment_.history, "history"),
          .preferences = AppPreferences(defaults_),
          .apiKeys = requiredService(environment_.apiKeys, "apiKeys"),
          .providerHealth = requiredService(environment_.providerHealth, "providerHealth"),
          .runningNotes = requiredService(environment_.runningNotes, "runningNotes"),
          .installContext = installContext_,
      } {
    setObjectName(QStringLiteral("readinessDiagnosticsView"));
    ContinuousClock& clock = requiredService(environment_.clock, "clock");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(pageSpacing);
    card_ = new ReadinessSummaryCard(clock);
    column->addWidget(card_);
    const QList<SettingsWindowSectionGroup>& groups = environment_.groups;
    // buildCluster hands its section back through a reference. The setup section is not needed
    // afterwards, so a local takes it; the runtime one is kept for its footer.
    SSection* setupSection = nullptr;
    // The first group heads the setup rows and the second the runtime rows. With no groups only
    // the card appears, and with one there are no runtime rows. A hotkey road adds a setup row, so
    // 6 become 7.
    if (!groups.isEmpty()) {
        column->addWidget(buildCluster(groups.at(0),
                                       setupItemCount + (environment_.hotkeyRoad ? 1 : 0),
                                       setupRows_, setupSection));
    }
    if (groups.size() >= 2) {
        column->addWidget(
            buildCluster(groups.at(1), runtimeItemCount, runtimeRows_, runtimeSection_));
    }
    // Room to spare stays below the sections.
    column->addStretch(1);
    showStorageFeedback();
    // Fills the page at once from the snapshot's initial state; the measurement started below
    // draws it again when its result arrives.
    refresh();
    connectSources();
    measureStorage(false);
}

ReadinessDiagnosticsView::~ReadinessDiagnosticsView() = default;

// Tells the two clusters apart by the address of the list, so a caller must pass the member
// runtimeRows_ itself and not a copy. Rows are appended in display order, which refresh relies on.
QWidget* ReadinessDiagnosticsView::buildCluster(const SettingsWindowSectionGroup& group,
                                                int itemCount, QList<ReadinessDiagnosticRow*>& rows,
                                                SSection*& section) {
    ContinuousClock& clock = requiredService(environment_.clock, "clock");
    auto* cluster = new SettingsFeatureCluster(group);
    // Only the runtime section has a footer, empty until storage is
    // refreshed.
    const bool isRuntime = &rows == &runtimeRows_;
    section =
        new SSection(clock, group.title,
                     isRuntime ? std::optional<QString>(QString()) : std::optional<QString>());
    section->setObjectName(isRuntime ? QStringLiteral("runtimeSection")
                                     : QStringLiteral("setupSection"));
    for (int index = 0; index < itemCount; ++index) {
        auto* row = new ReadinessDiagnosticRow(
            [this](const ReadinessDiagnosticDestination& destination) { perform(destination); });
        rows.append(row);
        section->addWidget(new SRow(row, nullptr, clock));
        // Dividers go only between rows: 6 rows get 5.
        if (index + 1 < itemCount) {
            section->addWidget(new SDivider);
        }
    }
    cluster->addWidget(section);
    return cluster;
}

// The sources share one handler that ignores what changed, since refresh reads everything again. A
// new input needs its signal added here, or the page will not follow it.
void ReadinessDiagnosticsView::connectSources() {
    const auto later = [this] {
        scheduleRefresh();
    };
    PermissionsManager& permissions = permissions_;
    connect(&permissions, &PermissionsManager::microphoneStatusChanged, this, later);
    connect(&permissions, &PermissionsManager::accessibilityStatusChanged, this, later);
    connect(&permissions, &PermissionsManager::inputMonitoringStatusChanged, this, later);
    connect(&permissions, &PermissionsManager::screenRecordingStatusChanged, this, later);
    AppState& appState = environment_.appState;
    connect(&appState, &AppState::selectedBackendChanged, this, later);
    connect(&appState, &AppState::selectedCloudModelChanged, this, later);
    WhisperModelManager& models = environment_.modelManager;
    connect(&models, &WhisperModelManager::downloadedModelsChanged, this, later);
    connect(&models, &WhisperModelManager::activeModelIdChanged, this, later);
    connect(&models, &WhisperModelManager::isModelLoadedChanged, this, later);
    connect(&models, &WhisperModelManager::damagedModelIdsChanged, this, later);
    connect(&modeManager_, &ModeManager::activeModeIdChanged, this, later);
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, later);
    if (environment_.hotkeyRoad) {
        connect(environment_.hotkeyRoad.get(), &HotkeyRoadStatus::changed, this, later);
    }
}

void ReadinessDiagnosticsView::scheduleRefresh() {
    if (refreshScheduled_) {
        return;
    }
    refreshScheduled_ = true;
    // A zero timeout runs once control returns to the event loop, so five signals sent in a row
    // cause one refresh. The flag is cleared before refreshing so that a change signalled during
    // the refresh schedules another one.
    QTimer::singleShot(0, this, [this] {
        refreshScheduled_ = false;
        refresh();
    });
}

void ReadinessDiagnosticsView::refresh() {
    ReadinessDiagnosticsPresentationSupport::SummaryInputs inputs =
        sources_.summaryInputs(usageSnapshot_);
    // The paste and hotkey inputs are set only when their source exists; otherwise the inputs keep
    // what summaryInputs gave them.
    if (environment_.pasteIntoOtherApps) {
        inputs.pasteIntoOtherApps = environment_.pasteIntoOtherApps();
    }
    if (const HotkeyRoadStatus* const road = environment_.hotkeyRoad.get()) {
        const HotkeyRoadGuide guide = HotkeyRoadGuide::make(
            road->road(), road->capabilities(), 0, 0, road->onlyTapsArrive(), road->reason(),
            HotkeyRoadGuide::desktopFrom(road->currentDesktop()), road->compositorBindingSeen());
        inputs.hotkeyRoad = ReadinessDiagnosticsPresentationSupport::HotkeyRoadDescription{
            guide.title, guide.allows, guide.reasonNote, guide.reach, guide.reachNote};
    }
    summary_ = ReadinessDiagnosticsPresentationSupport::summary(inputs);
    card_->setSummary(summary_);
    // Stopping at the shorter list keeps a difference in length from indexing past the end of
    // either one.
    for (int index = 0; index < setupRows_.size() && index < summary_.setupItems.size(); ++index) {
        setupRows_.at(index)->setItem(summary_.setupItems.at(index));
    }
    for (int index = 0; index < runtimeRows_.size() && index < summary_.runtimeItems.size();
         ++index) {
        runtimeRows_.at(index)->setItem(summary_.runtimeItems.at(index));
    }
}

void ReadinessDiagnosticsView::perform(const ReadinessDiagnosticDestination& destination) {
    using Kind = ReadinessDiagnosticDestination::Kind;
    PermissionsManager& permissions = permissions_;
    const NavigationEnvironment navigation = NavigationEnvironment::of(*this);
    switch (destination.kind()) {
    case Kind::settings:
        // The tab is dereferenced without a test, so a destination of this kind must carry one.
        // The same holds for the main window tab below.
        navigation.showSettingsTab(*destination.settingsTab());
        return;
    case Kind::main:
        navigation.navigateToMainTab(*destination.mainWindowTab());
        return;
    case Kind::microphonePermission:
        // The request is made only while the permission is undecided. Once it has been granted or
        // denied the button opens the settings instead, and the two permissions below follow the
        // same rule.
        if (permissions.microphoneStatus() == PermissionStatus::notDetermined) {
            // The manager publishes the answer and the page redraws from it.
            QCoro::connect(permissions.requestMicrophone(), this, [](bool) {});
        } else {
            permissions.openMicrophoneSettings();
        }
        return;
    case Kind::accessibilityPermission:
        if (permissions.accessibilityStatus() == PermissionStatus::notDetermined) {
            permissions.requestAccessibility();
        } else {
            permissions.openAccessibilitySettings();
        }
        return;
    case Kind::inputMonitoringPermission:
        if (permissions.inputMonitoringStatus() == PermissionStatus::notDetermined) {
            permissions.requestInputMonitoring();
        } else {
            permissions.openInputMonitoringSettings();
        }
        return;
    case Kind::refreshStorage:
        measureStorage(true);
        return;
    case Kind::askDesktopAgain:
        if (environment_.allowAskingToTypeAgain) {
            environment_.allowAskingToTypeAgain();
        }
        // Nothing in connectSources reports a change of the paste state, so the page is redrawn
        // directly.
        refresh();
        return;
    }
}

// The first showing follows the constructor's own measurement, so two can overlap; the generation
// number sorts them out.
void ReadinessDiagnosticsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    measureStorage(false);
}

void ReadinessDiagnosticsView::measureStorage(bool refreshed) {
    // Every call gets a new number, and only the newest result counts. If measurement 4 ends after
    // 5 has started, 4 differs from 5 and its result is dropped.
    const quint64 generation = ++measurementGeneration_;
    ++pendingMeasurements_;
    // The request is remembered until a result is accepted. If a measurement from showEvent
    // overtakes one the user asked for, the newer result still brings up the feedback.
    refreshRequested_ = refreshRequested_ || refreshed;
    auto* watcher = new QFutureWatcher<VelmoraDataUsageSnapshot>(this);
    connect(watcher, &QFutureWatcher<VelmoraDataUsageSnapshot>::finished, this,
            [this, watcher, generation] {
                watcher->deleteLater();
                --pendingMeasurements_;
                // A newer measurement has started: only its result counts.
                if (generation != measurementGeneration_) {
                    return;
                }
                usageSnapshot_ = watcher->result();
                if (refreshRequested_) {
                    refreshRequested_ = false;
                    refreshedStorageFeedback_ = storageRefreshedFeedback;
                    showStorageFeedback();
                }
                refresh();
                Q_EMIT storageMeasured();
            });
    // The worker gets its own copies: the page may be gone when it ends.
    watcher->setFuture(QtConcurrent::run(
        [locations = environment_.locations, fileOperations = environment_.fileOperations] {
            return DataManagementSupport::makeUsageSnapshot(locations(), *fileOperations);
        }));
}

void ReadinessDiagnosticsView::showStorageFeedback() {
    // With fewer than two groups there is no runtime section, so there is no footer to write to.
    if (runtimeSection_ == nullptr || runtimeSection_->footerLabel() == nullptr) {
        return;
    }
    VLLabel& footer = *runtimeSection_->footerLabel();
    footer.setText(refreshedStorageFeedback_.value_or(QString()));
    // The footer is hidden while there is no feedback, so an empty line takes no room.
    footer.setVisible(refreshedStorageFeedback_.has_value());
}

} // namespace velmora
