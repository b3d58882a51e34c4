/*
 * Gives a test the parts a MeetingsView works with and keeps hold of them, so the test can script,
 * drive and inspect each one. The usual path is openLibrary, which builds the history, the store
 * and the capture session, then addMeeting, then showView, which puts a new view built from
 * environment() into a window. SetUp does not open the library, so a test or subclass has to do
 * that before it adds meetings or shows the view. What the view asks of the outside, such as
 * picking a file, copying text or opening settings, ends up in counters and lists of the fixture.
 */
#pragma once

#include "MeetingDetailTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Support/WavFileWriter.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Meetings/MeetingsView.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelClient.h"
#include "VelmoraCore/Permissions/LinuxPermissionSystem.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Platform/Desktop/LinuxDesktopAccess.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Shortcuts/WorkflowShortcutStore.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCoreTests/Meetings/ScriptedImportEngine.h"
#include "VelmoraCoreTests/Meetings/ScriptedLiveCaptureBackend.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QAbstractButton>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::test {

// A Meetings workspace over a real library in the test process's own data
// folder, with a capture session on a scripted backend, imports through the
// real coordinator around a scripted engine, a manual clock (the wall clock
// follows it from meetingNow), a file-dialog seam and a recorded clipboard.
class MeetingsViewFixture : public testing::Test {
protected:
    void SetUp() override {
        // TearDown removes this folder too, but a run that ended before TearDown would leave its
        // library behind, and the next test would start with those meetings.
        std::filesystem::remove_all(locations.applicationSupportDirectory);
        ASSERT_TRUE(folders.isValid());
        std::filesystem::create_directories(meetingsFolder());
    }
    // Goes from the users to what they use: the window holds the view, the session was given the
    // store, and the store was given the history's library store. The data folder goes last, once
    // the objects working in it are gone.
    void TearDown() override {
        window.reset();
        session.reset();
        store.reset();
        history.reset();
        std::filesystem::remove_all(locations.applicationSupportDirectory);
    }

    // Builds the three objects in the order they depend on each other: the history supplies the
    // library store, the meeting store is built on it, and the session is given the meeting store.
    // A test can reset them and call this again to reopen the library from what is on disk. The
    // callbacks capture the fixture, so the fixture must outlive all three.
    void openLibrary() {
        TranscriptionHistoryManager::Dependencies dependencies{.clock = clock};
        dependencies.fileOperations = FileOperations::standard();
        dependencies.dataLocations = locations;
        // Does nothing, so a learned correction has no effect in these tests.
        dependencies.learnCorrection = [](const QString&, const QString&) {
        };
        dependencies.now = [this] {
            return now();
        };
        history = std::make_unique<TranscriptionHistoryManager>(std::move(dependencies));
        store = std::make_unique<MeetingCaptureStore>(MeetingCaptureStore::Dependencies{
            .store = history->libraryStore(), .clock = clock, .recoverOrphanedAssets = {}});
        session =
            std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
                .meetingStore = *store,
                .meetingAssetStore = assetStore(),
                .backend = backend,
                .permissionSummaryProvider =
                    [] {
                        // Both permissions read as granted, and capture as supported, whatever the
                        // machine running the test allows. This is separate from `permissions`,
                        // which asks the desktop.
                        return MeetingPermissionSummary{PermissionStatus::granted,
                                                        PermissionStatus::granted};
                    },
                .liveCaptureSupportedProvider = [] { return true; },
                .audioSourceConfigurationProvider =
                    [](AudioCaptureIntent intent) {
                        return AudioSourceConfiguration::defaultFor(intent);
                    },
                .now = [this] { return now(); },
                .clock = clock,
                .stopNotifier = notifier,
                .dateFormatter = dates(),
            });
    }

    // The wall clock: meetingNow moved on as far as the manual clock.
    QDateTime now() const {
        // Time passed on the manual clock since the fixture was built, cut to whole milliseconds.
        // After clock.advance(300 ms), now() is meetingNow plus 300 ms; while the clock stands
        // still, so does now().
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::milliseconds>(clock.now() - clockStart);
        return meetingNow.addMSecs(elapsed.count());
    }
    // A fixed locale and zone, so expected date texts do not change with the machine's own
    // settings.
    static LocalizedDateFormatter dates() {
        return {QLocale(QLocale::English, QLocale::UnitedStates), QTimeZone::utc()};
    }
    // Lies inside the temporary folder. The session, the import coordinator and the view's own
    // asset options all use this path, so a file written through one of them is where the others
    // look for it.
    std::filesystem::path meetingsFolder() const {
        return std::filesystem::path(folders.path().toStdString()) / "Meetings";
    }
    // The summary and entity stages over the test's settings: no provider
    // is configured, so both answer with their heuristics.
    MeetingSummarizationPipeline summarization() const {
        return MeetingSummarizationPipeline(languageModel(), CloudProviderConsent(preferences()));
    }
    MeetingEntityExtractionPipeline entityExtraction() const {
        return MeetingEntityExtractionPipeline(CloudProviderConsent(preferences()),
                                               languageModel());
    }
    AppPreferences preferences() const { return AppPreferences(defaults); }
    std::shared_ptr<const MeetingLanguageModelClient> languageModel() const {
        return std::make_shared<const MeetingLanguageModelClient>(languageModelTransport, defaults);
    }

    // Each call returns a new object over the same folder, with the same options as
    // assetStoreOptions in environment(). Change the two together.
    MeetingAssetStore assetStore() const {
        return MeetingAssetStore({.fileOperations = FileOperations::standard(),
                                  .baseDirectory = meetingsFolder(),
                                  .maxTotalSizeBytes = MeetingAssetStore::defaultMaxTotalSizeBytes,
                                  .storageLimitBytesProvider = {}});
    }

    // Collects what the view is built from. It dereferences the store, the session and the
    // history, so openLibrary must have run first. The callbacks read the fixture's members when
    // they are called, not when they are made, so a test can change engineVerdict or nextPick
    // while the view is already showing.
    MeetingsView::Environment environment() {
        MeetingsView::Environment settings{
            .meetingStore = *store,
            .liveCaptureSession = *session,
            .historyManager = *history,
            .workflowShortcutStore = shortcuts,
            .clock = clock,
            .permissions = permissions,
            .preferences = preferences(),
        };
        settings.now = [this] {
            return now();
        };
        settings.channel = AppDistributionChannel::direct;
        settings.engineReadiness = [this] {
            return engineVerdictSource ? engineVerdictSource() : engineVerdict;
        };
        settings.importRun.makeCoordinator = [this] {
            // Lets a test tell whether an import got as far as asking for a coordinator.
            ++coordinatorsMade;
            return std::make_unique<MeetingImportCoordinator>(
                *store, *history, assetStore(), engine.coordinator(), summarization(),
                entityExtraction(), [this] { return now(); }, FileOperations::standard());
        };
        settings.importRun.settings = [] {
            return MeetingImportRun::Settings{.language = QStringLiteral("en"),
                                              .backendDisplayName = QStringLiteral("Whisper"),
                                              .modelName = QStringLiteral("ggml-base"),
                                              .processingOptions = {}};
        };
        settings.chooseImportFile = [this](QWidget&) {
            // Answers at once in place of a file dialog. nextPick is empty until a test sets it
            // and is not cleared after use, so a later ask gets the same path again.
            ++pickerShown;
            return nextPick;
        };
        settings.assetStoreOptions = {.fileOperations = FileOperations::standard(),
                                      .baseDirectory = meetingsFolder(),
                                      .maxTotalSizeBytes =
                                          MeetingAssetStore::defaultMaxTotalSizeBytes,
                                      .storageLimitBytesProvider = {}};
        settings.dates = dates();
        settings.detail.clock = &clock;
        settings.detail.fileOperations = FileOperations::standard();
        settings.detail.desktop = DesktopActions::standard();
        settings.detail.now = [this] {
            return now();
        };
        settings.detail.process = {};
        settings.detail.copyText = [this](const QString& text) {
            copied << text;
        };
        return settings;
    }

    // Can be called several times in one test. The assignment to `window` destroys the earlier
    // window together with its view, so references and widget pointers taken from an earlier call
    // must not be used afterwards.
    MeetingsView& showView(int width = 1400, int height = 1000) {
        window = std::make_unique<QWidget>();
        // Installed on the window before the view is created inside it, so it is already there if
        // the view looks for it while being built. Requests for a settings tab are recorded;
        // requests for a main window tab are dropped.
        NavigationEnvironment::install(*window,
                                       NavigationEnvironment{[](MainWindowTab) {},
                                                             [this](SettingsWindowTab tab) {
                                                                 settingsTabs.push_back(tab);
                                                             }});
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the view gets the full width passed in, which tests that compute widths
        // from the window rely on.
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MeetingsView(environment(), window.get());
        layout->addWidget(view);
        window->resize(width, height);
        window->show();
        // Waits until the view is visible, then runs the events still pending, so callers can read
        // the widgets straight away.
        dantrel::test::runEventLoopUntil([this] { return view->isVisible(); });
        QCoreApplication::processEvents();
        return *view;
    }
    void resizeTo(int width) {
        window->resize(width, window->height());
        QCoreApplication::processEvents();
    }

    // A stored meeting created `minutesAgo` before meetingNow.
    MeetingCaptureRecord addMeeting(const QString& title, MeetingCaptureStatus status,
                                    int minutesAgo = 60,
                                    std::optional<QString> failureReason = std::nullopt,
                                    const std::function<void(MeetingCaptureRecord&)>& shape = {}) {
        // A larger minutesAgo means an older meeting. The end is 30 minutes after the start
        // whatever the age, so with minutesAgo 10 the meeting ends 20 minutes after meetingNow. A
        // test that needs another end sets it in `shape`.
        const QDateTime createdAt = meetingNow.addSecs(-60LL * minutesAgo);
        MeetingCaptureRecord record = MeetingCaptureRecord::make(
            title, createdAt, createdAt, createdAt.addSecs(30 * 60), status,
            std::move(failureReason), QString(), BuiltInMeetingTemplates::general().id);
        // Runs before the searchable text is rebuilt, so that text is made from the record as
        // `shape` left it.
        if (shape) {
            shape(record);
        }
        record.rebuildSearchableText();
        return store->addMeeting(record);
    }
    // Two seconds of a tone, as a WAV file in the media folder.
    std::filesystem::path recording(const QString& name) const {
        const std::filesystem::path path =
            std::filesystem::path(folders.path().toStdString()) / name.toStdString();
        dantrel::test::WavAudio audio;
        // sampleRate * 2 samples make two seconds, and the sine peaks at 0.3.
        for (int sample = 0; sample < audio.sampleRate * 2; ++sample) {
            audio.samples.push_back(
                0.3F * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * sample / 16000.0)));
        }
        dantrel::test::writeWavFile(path, audio);
        return path;
    }

    // Script the engine's next transcription.
    void pushText(const QString& text, std::function<void()> during = {}) {
        ScriptedImportEngine::Reply reply;
        reply.text = text;
        reply.during = std::move(during);
        engine.push(reply);
    }
    void pushFailure(const QString& message) {
        ScriptedImportEngine::Reply reply;
        reply.failure = message;
        engine.push(reply);
    }
    void pushWaitForStop() {
        ScriptedImportEngine::Reply reply;
        reply.waitsForStop = true;
        engine.push(reply);
    }

    template <typename Widget>
    Widget* visible(const QString& name) const {
        // Pending events run first, so a change just made has taken effect before the search. Of
        // several widgets with the same name, hidden ones are passed over, and null means that
        // none is showing. In Qt a widget inside a hidden parent counts as hidden, while one that
        // is merely scrolled out of view still counts as visible.
        QCoreApplication::processEvents();
        for (Widget* widget : window->findChildren<Widget*>(name)) {
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    // A missing button fails the test here instead of crashing, but ASSERT leaves just this
    // helper, so the calling test runs on. Qt ignores click() on a disabled button, so the caller
    // has to check the effect.
    void click(const QString& name) {
        auto* button = visible<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
    // Gives up after 20 seconds, so a condition that is not met becomes a failed expectation
    // instead of a hang, provided the caller checks the result.
    bool waitFor(const std::function<bool()>& done) {
        return dantrel::test::runEventLoopUntil(done, std::chrono::seconds(20));
    }

    // Declared first, so it is set up before the other members and taken down after them.
    const DesignSystemScope design;
    dantrel::test::ManualClock clock;
    // Initialised from `clock`, so it must stay declared below it.
    const dantrel::test::ManualClock::Instant clockStart = clock.now();
    VelmoraDataLocations locations = VelmoraDataLocations::resolve(FileOperations::standard());
    QTemporaryDir folders;
    // The file lies in the temporary folder, so `folders` has to be declared above. The shortcuts,
    // the permissions and preferences() share this one store.
    std::shared_ptr<UserDefaultsStore> defaults =
        std::make_shared<UserDefaultsStore>(folders.filePath(QStringLiteral("defaults.json")));
    QNetworkAccessManager languageModelNetwork;
    // Mutable because languageModel() is const and still passes it on as a non-const object.
    mutable ProviderHTTPTransport languageModelTransport{languageModelNetwork, clock};
    WorkflowShortcutStore shortcuts{defaults, QStringLiteral("workflowShortcuts")};
    // The desktop's permissions, polled on the machine's clock.
    BootTimeClock machineClock;
    PermissionsManager permissions{
        defaults, AppInstallContext::current(),
        std::make_shared<LinuxPermissionSystem>(LinuxDesktopAccess::make()), machineClock};
    std::shared_ptr<ScriptedLiveCaptureBackend> backend =
        std::make_shared<ScriptedLiveCaptureBackend>();
    MeetingLiveCaptureStopNotifier notifier;
    ScriptedImportEngine engine;
    // These four are declared in the order they are built, so plain destruction would take them
    // down in the same order as TearDown does.
    std::unique_ptr<TranscriptionHistoryManager> history;
    std::unique_ptr<MeetingCaptureStore> store;
    std::unique_ptr<MeetingLiveCaptureSession> session;
    std::unique_ptr<QWidget> window;
    // Owned by `window` as its child. It dangles once the window is reset, until the next showView
    // sets it again.
    MeetingsView* view = nullptr;

    std::optional<std::filesystem::path> nextPick;
    int pickerShown = 0;
    int coordinatorsMade = 0;
    QStringList copied;
    // The settings tabs the view asked for, oldest first.
    std::vector<SettingsWindowTab> settingsTabs;
    // What the workspace hears of the speech engine: ready unless a test
    // says otherwise.
    DictationEngineReadiness engineVerdict{};
    // Read at every ask instead, when set.
    std::function<DictationEngineReadiness()> engineVerdictSource;
};

} // namespace velmora::test
