// The Meetings workspace over 1,000 meetings, each with two 30-minute
// transcripts: building the tab must stay under 500 ms, and a keystroke in
// its search must never hold the window for more than 50 ms. Measured as
// the build and first layout of the workspace; a typed character (the
// search text written, the page redrawn); the keystroke that empties the
// search, which lists every meeting at once; and, for scale, the store's
// fetch alone and the list rebuilt once the debounced search has fetched
// its matches.

#include "Support/BenchmarkRun.h"
#include "Velmora/Design/DesignSystem.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Meetings/MeetingsView.h"
#include "Velmora/Views/Transcripts/HistorySearchBar.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace velmora;

// 50 meetings in a smoke run.
const int meetingCount = dantrel::bench::BenchmarkRun::measuredOrSmoke(1'000, 50);
// Both the meetings' dates and the view's idea of the present come from this fixed instant, so the
// page shows the same dates on whatever day the benchmark runs. Meeting 0 starts at this time and
// meeting 999 starts 999 hours earlier, at midnight on 20 March 2026.
const QDateTime now(QDate(2026, 4, 30), QTime(15, 0), QTimeZone::utc());

// A backend that never records: the workspace only asks the session about
// its phase.
class IdleBackend final : public MeetingLiveCaptureBackend {
public:
    MeetingLiveCaptureBackendAvailability availability() const override {
        return MeetingLiveCaptureBackendAvailability::available();
    }
    // Start and stop both finish without suspending, so a caller that awaits them carries on at
    // once and no audio device is touched.
    QCoro::Task<> startCapture(MeetingLiveCaptureRequest) override { co_return; }
    QCoro::Task<> stopCapture() override { co_return; }
    MeetingLiveCaptureLevels levels() const override { return {}; }
};

// About 150 words a minute for 30 minutes.
QString thirtyMinutesOfSpeech(int index) {
    // The number is filled in before the text is repeated, so it stands in all 450 sentences. A
    // sentence has 11 words, which gives 4,950 words a transcript; for a one-digit index it is 63
    // characters long, or 28,350 characters in all.
    return QStringLiteral("Meeting %1 we reviewed the launch plan and the budget together. ")
        .arg(index)
        .repeated(450);
}

// Everything a view needs, built once and shared by the benchmarks. The order of the members
// matters: the default initializers run from top to bottom before the constructor's body, and the
// permissions need both the folder and the machine's clock. The history, store, session and
// shortcuts are pointers because the body makes them later, once the things they refer to exist.
struct Workspace {
    QTemporaryDir folder;
    std::shared_ptr<LibraryStore> library = LibraryStore::openInMemory();
    BootTimeClock libraryClock;
    std::unique_ptr<TranscriptionHistoryManager> history;
    std::unique_ptr<MeetingCaptureStore> store;
    MeetingLiveCaptureStopNotifier notifier;
    std::unique_ptr<MeetingLiveCaptureSession> session;
    std::shared_ptr<UserDefaultsStore> defaults;
    std::unique_ptr<WorkflowShortcutStore> shortcuts;
    // The desktop's permissions, polled on the machine's clock.
    const std::unique_ptr<BootTimeClock> machineClock = std::make_unique<BootTimeClock>();
    const std::unique_ptr<PermissionsManager> permissions = std::make_unique<PermissionsManager>(
        std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("permissions.json"))),
        AppInstallContext::current(),
        std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make()), *machineClock);

    Workspace() {
        TranscriptionHistoryManager::Dependencies dependencies{.clock = libraryClock};
        dependencies.fileOperations = FileOperations::standard();
        dependencies.store = library;
        // Corrections are dropped here: the manager gets a callable function, but nothing is
        // learned from the benchmark.
        dependencies.learnCorrection = [](const QString&, const QString&) {
        };
        history = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        store = std::make_unique<MeetingCaptureStore>(MeetingCaptureStore::Dependencies{
            .store = library, .clock = libraryClock, .recoverOrphanedAssets = {}});
        for (int index = 0; index < meetingCount; ++index) {
            // Meetings start one hour apart and last 1,800 seconds, so no two share a start time
            // or overlap, and index 0 is the newest.
            const QDateTime createdAt = now.addSecs(-3600LL * index);
            MeetingCaptureRecord record = MeetingCaptureRecord::make(
                QStringLiteral("Planning sync %1").arg(index), createdAt, createdAt,
                createdAt.addSecs(1800), MeetingCaptureStatus::ready, std::nullopt, QString(),
                std::nullopt);
            QList<MeetingTranscriptArtifact> artifacts;
            for (const auto role :
                 {MeetingTranscriptSourceRole::you, MeetingTranscriptSourceRole::remoteSystem}) {
                MeetingTranscriptArtifact artifact;
                artifact.id = QUuid::createUuid();
                artifact.sourceRole = role;
                artifact.text = thirtyMinutesOfSpeech(index);
                artifact.createdAt = createdAt;
                artifacts << artifact;
            }
            // The searchable text is rebuilt only after the transcripts are set, and before the
            // insert, so that it is made from a record that already holds them. Moving it above
            // this line would build it from a record without transcripts.
            record.setTranscriptArtifacts(artifacts);
            record.rebuildSearchableText();
            library->insertMeeting(record);
        }
        // The records went straight into the library, past the store, so the store has to fetch
        // once before a view or session uses it.
        store->fetchMeetings();
        // The session gets references to the store, the clock and the notifier, so those must
        // outlive it. Its permission and support answers are constants, which keeps the machine's
        // real audio setup from changing what the page shows. Meeting files would go to the
        // temporary folder.
        session =
            std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
                .meetingStore = *store,
                .meetingAssetStore =
                    MeetingAssetStore({.fileOperations = FileOperations::standard(),
                                       .baseDirectory = folder.path().toStdString(),
                                       .storageLimitBytesProvider = {}}),
                .backend = std::make_shared<IdleBackend>(),
                .permissionSummaryProvider =
                    [] {
                        return MeetingPermissionSummary{PermissionStatus::granted,
                                                        PermissionStatus::granted};
                    },
                .liveCaptureSupportedProvider = [] { return true; },
                .audioSourceConfigurationProvider =
                    [](AudioCaptureIntent intent) {
                        return AudioSourceConfiguration::defaultFor(intent);
                    },
                .clock = libraryClock,
                .stopNotifier = notifier,
            });
        // Preferences and shortcuts share this one file in the temporary folder, so the page
        // starts from the same settings on each run and the user's own are left alone.
        defaults =
            std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("defaults.json")));
        shortcuts =
            std::make_unique<WorkflowShortcutStore>(defaults, QStringLiteral("workflowShortcuts"));
    }

    // Makes a new view over the shared objects, which it reaches by reference or bare pointer, so
    // it must not outlive the workspace. The fixed size keeps the amount of layout equal between
    // runs.
    std::unique_ptr<MeetingsView> makeView() const {
        MeetingsView::Environment environment{
            .meetingStore = *store,
            .liveCaptureSession = *session,
            .historyManager = *history,
            .workflowShortcutStore = *shortcuts,
            .clock = *machineClock,
            .permissions = *permissions,
            .preferences = AppPreferences(defaults),
        };
        environment.detail.clock = machineClock.get();
        environment.detail.desktop = DesktopActions::standard();
        environment.detail.fileOperations = FileOperations::standard();
        environment.now = [] {
            return now;
        };
        // A workspace whose engine can transcribe: the ready page is measured.
        environment.engineReadiness = [] {
            return DictationEngineReadiness{};
        };
        auto view = std::make_unique<MeetingsView>(std::move(environment));
        view->resize(1400, 1000);
        view->show();
        // Showing the view leaves work in the event queue. Handling it here puts the first layout
        // inside the time of BM_BuildTheTab, and outside the loops of the benchmarks that call
        // this beforehand.
        QCoreApplication::processEvents();
        return view;
    }
};

// Made on the first call, which each benchmark does before its loop, so filling the library is not
// timed. It is deliberately left to live until the process ends: a plain static object would be
// destroyed after main returns, when the QApplication is already gone.
Workspace& workspace() {
    static Workspace* const made = new Workspace;
    return *made;
}

void BM_BuildTheTab(benchmark::State& state) {
    Workspace& shared = workspace();
    for (auto _ : state) {
        std::unique_ptr<MeetingsView> view = shared.makeView();
        benchmark::DoNotOptimize(view.get());
        // Tearing the view down is not part of the build, so the clock stops for it. The events it
        // leaves are handled before the clock resumes, or the next build would pay for them.
        state.PauseTiming();
        view.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.SetLabel(dantrel::bench::BenchmarkRun::measuredOrSmoke<std::string>(
        "1,000 meetings, 2 x 30-minute transcripts", "50 meetings, 2 x 30-minute transcripts"));
}
BENCHMARK(BM_BuildTheTab)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(5));

// Sends the events straight to the field, so it needs no keyboard focus. sendEvent returns once
// the event is handled and does not take ownership, which is why both can live on the stack. The
// last call runs the work the key queued, such as the repaint, so it counts towards the keystroke.
void sendKey(QLineEdit& field, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(&field, &press);
    QCoreApplication::sendEvent(&field, &release);
    QCoreApplication::processEvents();
}

// Typing into the search: each keystroke only restarts the debounce.
void BM_SearchKeystroke(benchmark::State& state) {
    Workspace& shared = workspace();
    const std::unique_ptr<MeetingsView> view = shared.makeView();
    // The field is found by its object name, which must stay the same as the one the view sets;
    // findChild returns null for an unknown name.
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("meetingSearchField"));
    for (auto _ : state) {
        sendKey(*field, Qt::Key_P, QStringLiteral("p"));
    }
    // The store outlives this view and is shared, so the typed letters must not stay behind as its
    // query. Emptying it gives the next benchmark the full list.
    shared.store->setSearchQuery(QString());
    QCoreApplication::processEvents();
    state.SetLabel("the window's share of one typed character");
}
BENCHMARK(BM_SearchKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(20));

// Erasing the last character: an empty search lists every meeting at once.
void BM_ClearingKeystroke(benchmark::State& state) {
    Workspace& shared = workspace();
    const std::unique_ptr<MeetingsView> view = shared.makeView();
    auto* field = view->findChild<QLineEdit*>(QStringLiteral("meetingSearchField"));
    for (auto _ : state) {
        // Typing the letter only prepares the step, so it is not timed. Each iteration takes the
        // field from empty to "p" and back to empty, so the timed Backspace always removes the
        // last character.
        state.PauseTiming();
        sendKey(*field, Qt::Key_P, QStringLiteral("p"));
        state.ResumeTiming();
        sendKey(*field, Qt::Key_Backspace, QString());
    }
    state.SetLabel("the keystroke that empties the search");
}
BENCHMARK(BM_ClearingKeystroke)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(10));

// The view is not touched in the loop but has to exist, since its list is what gets rebuilt.
// Calling the fetch directly saves waiting for the debounce. Even runs search for "sync 1", found
// in the titles numbered 1, 10 to 19 and 100 to 199, 111 of 1,000; odd runs go back to the empty
// query. The two weigh equally in the average only when the number of iterations is even.
void BM_SearchResultsRebuildTheList(benchmark::State& state) {
    Workspace& shared = workspace();
    const std::unique_ptr<MeetingsView> view = shared.makeView();
    int run = 0;
    for (auto _ : state) {
        // Half the meetings, then all again.
        shared.store->setSearchQuery(run++ % 2 == 0 ? QStringLiteral("sync 1") : QString());
        shared.store->fetchMeetings();
        QCoreApplication::processEvents();
    }
    state.SetLabel("debounced fetch and list rebuild (not on the keystroke)");
}
BENCHMARK(BM_SearchResultsRebuildTheList)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(6));

// The views of the earlier benchmarks are gone when their functions return, so no list answers
// this fetch. It uses whatever query the shared store holds at that point.
void BM_FetchAllMeetings(benchmark::State& state) {
    Workspace& shared = workspace();
    for (auto _ : state) {
        shared.store->fetchMeetings();
        benchmark::DoNotOptimize(shared.store->meetings().size());
    }
    state.SetLabel("the store's fetch alone, no view");
}
BENCHMARK(BM_FetchAllMeetings)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(dantrel::bench::BenchmarkRun::iterations(6));

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the QApplication is constructed, so this must come first;
    // set later, it would have no effect and the run would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // Needs the application object, and comes before the benchmarks so that the views are built
    // and measured with the app's styling.
    applyDesignSystem(application);
    return dantrel::bench::BenchmarkRun::main(argc, argv);
}
