/*
 * Assembles the dictation's services and use cases over test substitutes, such as a hand-moved
 * clock, simulated audio hardware and a loopback language model server, and offers steps to drive
 * them. The fixture's constructor builds the services that last for the whole test; buildOwner
 * then makes an Owner whose use cases point into them. A dictation goes through buildOwner,
 * startRecording, speak, stopRecording and waitUntilSettled, in that order. Results come back
 * through callbacks into fixture fields such as shownState, published and pastes, so they can
 * still be read once the owner is gone.
 */
#include "DictationRoadFixture.h"

#include "Support/EventLoopWait.h"
#include "Support/GgmlWhisperModelWriter.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Meetings/Capture/DefaultMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Meetings/Presentation/MeetingAvailability.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Platform/X11/X11TargetWindows.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Presentation/Readiness/DictationEngineReadiness.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QNetworkReply>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

namespace velmora::test {

Q_LOGGING_CATEGORY(lcDictationRoad, "test.DictationRoad")

namespace dictationRoadFixture {

using Case = RecordingState::Case;

// Has to be an id the catalogue knows: the fixture's constructor dereferences the lookup's result
// to name the model file.
const QString whisperModelId = QStringLiteral("ggml-base");

// Keeps what would have reached the desktop's notification service.
class RecordingNotifier final : public DesktopNotifier {
public:
    // The vector is held by reference, so it must outlive the notifier.
    explicit RecordingNotifier(std::vector<NotificationRequest>& posted) : posted_(posted) {}

    void setNotificationCategories(std::vector<NotificationCategory>) override {}
    void requestAuthorization(AuthorizationCompletion completion) override {
        completion(true, std::nullopt);
    }
    void add(const NotificationRequest& request, DeliveryCompletion completion) override {
        posted_.push_back(request);
        // The completion may be empty, so it is checked first. Delivery is reported at once and
        // without an error.
        if (completion) {
            completion(std::nullopt);
        }
    }

private:
    std::vector<NotificationRequest>& posted_;
};

// Fills one capture buffer with a 440 Hz mono tone at 48000 samples a second, peaking at 0.4. A
// cycle takes about 109 samples, so index 27, a quarter of the way through, is close to the peak.
// Each buffer starts again at phase zero, whatever the one before it ended on.
AudioPCMBuffer toneBuffer() {
    QList<float> samples(AudioCaptureManager::tapBufferFrames);
    for (qsizetype index = 0; index < samples.size(); ++index) {
        samples[index] = 0.4F * static_cast<float>(
                                    std::sin(2 * std::numbers::pi * 440.0 * double(index) / 48000));
    }
    return AudioPCMBuffer::fromChannels(48000, {samples});
}

// Ties wall time to the manual clock, so both move together and timestamps are repeatable. With
// the clock 1500 ms past its epoch, this gives 09:00:01.500 UTC on the origin's day.
QDateTime wallClockAt(const dantrel::test::ManualClock& clock) {
    static const QDateTime origin = QDateTime(QDate(2026, 3, 4), QTime(9, 0), QTimeZone::utc());
    return origin.addMSecs(
        std::chrono::duration_cast<std::chrono::milliseconds>(clock.now().time_since_epoch())
            .count());
}

} // namespace dictationRoadFixture

using namespace dictationRoadFixture;

// The dictation's use cases, in the order the application's state builds
// them: the binder first, reaching the ones after it only through its
// token.
struct DictationRoadFixture::Owner {
    Owner(DictationRoadFixture& road, DictationOperations::Lifetime lifetime);

    // Work still out when the owner goes must not reach into it: its memory
    // is scribbled over as it is freed, so a late step that does crashes at
    // once instead of reading what happens to be left there.
    static void operator delete(void* memory, std::size_t size) {
        // The destructor has already run when this is reached, so only raw storage is overwritten
        // and no member sees the pattern.
        std::memset(memory, 0xA5, size);
        ::operator delete(memory);
    }

    // Members are built in the order declared here and destroyed in reverse. Several initialisers
    // use members above them, so moving a declaration can hand out something that is not built
    // yet.
    DictationRoadFixture& road;
    TranscriptionEngineChoice engineChoice;
    TranscriptEnhancer enhancer;
    TranscriptTranslator translator;
    FeedbackDismissal feedbackDismissal;
    OutputTargetMemory outputTargets;
    SmartModePreviewOffer smartModePreview;
    CompletionNotice completionNotice;
    // Takes the addresses of dictationRun and completion, which are declared further down. Taking
    // them early is fine, but nothing may be called through them until the constructor has reached
    // those members.
    const DictationOperations operations;
    const std::unique_ptr<DictationRecording> recording;
    const DictationRun dictationRun;
    const StandardTranscriptionOutputCoordinator standardOutput;
    const CommandModeCoordinator commandMode;
    const AgentModeCoordinator agentMode;
    // Comes last because it points to the three coordinators above it as well as to the notice and
    // the dismissal. It is therefore also the first to be destroyed.
    DictationCompletion completion;

private:
    AIEnhancementEngineFactory enhancementEngines() const;
    DictationOperations makeOperations(DictationOperations::Lifetime lifetime);
    std::unique_ptr<DictationRecording> makeRecording();
    DictationRun makeDictationRun() const;
    StandardTranscriptionOutputCoordinator makeStandardOutput() const;
    AgentModeCoordinator makeAgentMode() const;
    DictationCompletion makeCompletion();
};

// Dereferences the fixture's managers throughout, so the fixture's own constructor must have
// finished before an owner is made.
DictationRoadFixture::Owner::Owner(DictationRoadFixture& road,
                                   DictationOperations::Lifetime lifetime)
    : road(road)
    , engineChoice({.preferences = road.preferences,
                    .models = *road.whisperModels,
                    .keys = *road.apiKeys,
                    .accounts = nullptr},
                   TranscriptionEngineFactory({
                       .whisperModels = road.whisperModels.get(),
                       .parakeetModels = road.parakeetModels.get(),
                       .apiKeys = &*road.apiKeys,
                       .circuitBreaker = road.circuitBreaker,
                       .accounts = {},
                       .transport = road.languageModelTransport.get(),
                       .preferences = road.preferences,
                       .clock = &road.clock,
                   }),
                   {})
    , enhancer(
          TranscriptEnhancer::Services{
              .preferences = road.preferences,
              .apiKeys = &*road.apiKeys,
              .providerHealth = road.providerHealth.get(),
              .accessibilityContext = road.contextProvider.get(),
              .pasteboard = road.pasteboard,
              .makeEngine = enhancementEngines(),
              .log = lcDictationRoad,
          },
          TranscriptEnhancer::Listener{
              .outcome =
                  [&road](const EnhancementOutcome& outcome, const TranscriptEnhancer::Sessions&) {
                      // Kept on the fixture because the completion's enhancementSucceeded port
                      // reads it from there later.
                      road.lastEnhancementOutcome = outcome;
                  },
          })
    , translator(TranscriptTranslator::Services{
          .preferences = road.preferences,
          .apiKeys = &*road.apiKeys,
          .selectedBackend = [this] { return engineChoice.selectedBackend(); },
          .makeEngine = enhancementEngines(),
      })
    , feedbackDismissal(road.clock, road.feedbackDismissalPorts())
    , outputTargets(*road.contextProvider)
    , smartModePreview(road.smartModePreviewPorts(), {.preview =
                                                          [](const auto&) {
                                                          }})
    , completionNotice(*road.notifications, [] { return true; })
    , operations(makeOperations(std::move(lifetime)))
    , recording(makeRecording())
    , dictationRun(makeDictationRun())
    , standardOutput(makeStandardOutput())
    , commandMode(operations.commandModeOperations())
    , agentMode(makeAgentMode())
    , completion(makeCompletion()) {}

// Returns a factory instead of an engine, so each call makes a fresh one whose provider endpoints
// all lead to the loopback server. The capture refers to the fixture and not to this owner, so the
// factory holds no pointer into memory that destroyOwner frees.
AIEnhancementEngineFactory DictationRoadFixture::Owner::enhancementEngines() const {
    return [&road = road] {
        return std::make_unique<AIEnhancementEngine>(
            *road.languageModelTransport, road.defaults,
            ProviderEndpoints::allAt(road.languageModelServer.origin()));
    };
}

// Binds the services of the fixture and the owner together. The three parts are the services, the
// paste listeners and the lifetime token, which is moved in last.
DictationOperations
DictationRoadFixture::Owner::makeOperations(DictationOperations::Lifetime lifetime) {
    return {
        {
            .preferences = road.preferences,
            .engineChoice = &engineChoice,
            .apiKeys = &*road.apiKeys,
            .whisperModels = road.whisperModels.get(),
            .accessibilityContext = road.contextProvider.get(),
            .enhancer = &enhancer,
            .translator = &translator,
            .dictationRun = &dictationRun,
            .completion = &completion,
            .feedbackDismissal = &feedbackDismissal,
            // The road never runs a file job: the recording's cancel, the
            // only step that reaches it, is not taken here.
            .fileTranscriptionJobs = nullptr,
            .outputTargets = &outputTargets,
            .smartModePreview = &smartModePreview,
            .textInsertion = road.insertion.get(),
            .commandModeManager = road.commandModes.get(),
            .agentExecutor = road.agentExecutor.get(),
            .accessibilityTrusted = [] { return true; },
        },
        {
            .settled =
                [] {
                    // The outer lambda is asked for a callback and the inner one is that callback.
                    // Returning one that does nothing, instead of an empty function, keeps it
                    // callable.
                    return [](const TextInsertionOutcome&) {
                    };
                },
            .waiting =
                [] {
                    return [] {
                    };
                },
        },
        std::move(lifetime),
    };
}

// Needs operations to be built already, since its ports come from there. The callbacks capture the
// fixture pointer by value instead of this, so one that runs late reaches the fixture, which
// outlives the owner.
std::unique_ptr<DictationRecording> DictationRoadFixture::Owner::makeRecording() {
    DictationRoadFixture* const fixture = &road;
    DictationRecording::Services services{
        .preferences = road.preferences,
        .meetingCaptureSession = road.meetingCapture.get(),
        .permissions = road.permissions.get(),
        .diagnostics = road.diagnostics.get(),
        .history = road.history.get(),
        .modes = road.modes.get(),
        .accessibilityContext = road.contextProvider.get(),
        .whisperModels = road.whisperModels.get(),
        .clock = &road.clock,
        .makeAudioCapture =
            [fixture](AudioCaptureManager::LevelCallback onLevel) {
                // The capture runs on the fixture's own write and teardown queues. That lets speak
                // drain both and know that delivered audio has been dealt with.
                return std::make_unique<AudioCaptureManager>(
                    std::move(onLevel), AudioCaptureManager::StreamingCallback{},
                    fixture->teardownQueue, std::function<void()>(), fixture->writeQueue,
                    AudioCaptureManager::Environment{
                        .makeEngine = fixture->hardware->makeEngine(),
                        .listInputSources =
                            [] {
                                // The only source listed has id 73, the same id the default device
                                // lookup below answers with. Change both together, or the default
                                // would name a device that is not in the list.
                                return QList<AudioInputSourceDevice>{
                                    {.id = 73,
                                     .uid = QStringLiteral("studio_mic"),
                                     .avCaptureUniqueID = std::nullopt,
                                     .name = QStringLiteral("Studio Mic"),
                                     .inputChannelCount = 1,
                                     .isDefault = true,
                                     .isVirtual = false}};
                            },
                        .readDefaultInputDeviceID = [] { return std::optional<quint32>(73); },
                        .defaults = fixture->defaults,
                        .clock = &fixture->clock,
                        .sleepWatcher = nullptr,
                        .notificationCenter = &fixture->notificationCenter,
                        .watchHardware = {},
                    });
            },
    };
    // Starts from the ports that operations makes and then sets those that the application's state
    // would answer. The assignments must follow this line, or it would overwrite them.
    DictationRecording::Ports ports = operations.recordingPorts();
    // Reads the same field that publishState writes, so the recording sees its own published
    // states come back.
    ports.recordingState = [fixture] {
        return fixture->shownState;
    };
    ports.isNetworkAvailable = [] {
        return true;
    };
    ports.now = [fixture] {
        return wallClockAt(fixture->clock);
    };
    ports.playSound = [](SoundEffect) {
    };
    // Evaluated again on each call, so it follows changes in the model manager. The backend is
    // fixed to local Whisper here, whatever the preferences select.
    ports.whisperReadiness = [fixture] {
        const WhisperModelManager& models = *fixture->whisperModels;
        return DictationEngineReadiness::evaluate({
            .selectedBackend = TranscriptionBackend::whisperLocal,
            .activeModelId = models.activeModelId(),
            .downloadedModels = models.downloadedModels(),
            .downloadProgress = models.downloadProgress(),
            .damagedModelIds = models.damagedModelIds(),
            .recommendedModel = WhisperModelCatalog::recommendedFirstModel(),
        });
    };
    // The application's state throws once it is gone; the fixture outlives
    // every road, so only the token is asked.
    ports.makeLiveTranscriptionModeCoordinator = [fixture](quint64 session) {
        if (!fixture->hasOwner()) {
            throw CancellationError();
        }
        return fixture->makeLiveTranscriptionModeCoordinator(session);
    };
    // Two callbacks carry the result: published states, and engine refusals, which are turned into
    // an error state so that a wait for the dictation ends on them. The others are given empty
    // bodies so that they can be called.
    DictationRecording::Listener listener{
        .recordingState = [fixture](RecordingState state) { fixture->publishState(state); },
        .engineRefusal =
            [fixture](RecordingFailure failure) {
                fixture->publishState(RecordingState::error(std::move(failure)));
            },
        .levels = [](float, std::vector<float>) {},
        .levelsSilenced = [] {},
        .processingStage = [](std::optional<QString>) {},
        .interruptionNote = [](QString) {},
        .previousTakeCleared = [] {},
        .cancelledTakeCleared = [] {},
        .cancelConfirmation = [](bool) {},
        .engineFallbackNotice = [](QString) {},
        .streamingEngineReplaced = [] {},
        .autoStopRequested = [] {},
    };
    return std::make_unique<DictationRecording>(std::move(services), std::move(ports),
                                                std::move(listener));
}

DictationRun DictationRoadFixture::Owner::makeDictationRun() const {
    return {operations.dictationRunPorts(), {.speakerLabellingFailed = [](const QString&) {
            }}};
}

StandardTranscriptionOutputCoordinator DictationRoadFixture::Owner::makeStandardOutput() const {
    StandardTranscriptionOutputCoordinator::Operations standard =
        operations.standardTranscriptionOutputOperations();
    // Replaces the summary callback to keep the detail on the fixture. The feedback dismissal
    // reads it from there as part of the shown feedback. The title is dropped.
    standard.updateCompletionSummary = [fixture = &road](const QString&,
                                                         const std::optional<QString>& detail) {
        fixture->completionDetail = detail;
    };
    return StandardTranscriptionOutputCoordinator(std::move(standard));
}

AgentModeCoordinator DictationRoadFixture::Owner::makeAgentMode() const {
    AgentModeCoordinator::Operations agent = operations.agentModeOperations();
    // Declines each action, so a command that was understood ends as cancelled and no process is
    // started from a dictation.
    agent.confirmAction = [](AgentAction) -> QCoro::Task<bool> {
        co_return false;
    };
    return AgentModeCoordinator(std::move(agent));
}

// Must run after the three coordinators are built, because their addresses go into the services.
// As in makeRecording, the callbacks hold the fixture and not the owner.
DictationCompletion DictationRoadFixture::Owner::makeCompletion() {
    DictationRoadFixture* const fixture = &road;
    DictationCompletion::Services services{
        .preferences = road.preferences,
        .history = road.history.get(),
        .retainedRecordings = road.retained.get(),
        .runningNotes = road.runningNotes.get(),
        .diagnostics = road.diagnostics.get(),
        .outputTargets = &outputTargets,
        .completionNotice = &completionNotice,
        .feedbackDismissal = &feedbackDismissal,
        .permissions = road.permissions.get(),
        .notifications = road.notifications.get(),
        .standardTranscriptionOutputCoordinator = &standardOutput,
        .commandModeCoordinator = &commandMode,
        .agentModeCoordinator = &agentMode,
    };
    DictationCompletion::Ports ports = operations.completionPorts();
    // False while no enhancement has reported, not just when one failed. The value read is the
    // last one reported, and buildOwner clears it.
    ports.enhancementSucceeded = [fixture] {
        return fixture->lastEnhancementOutcome &&
               fixture->lastEnhancementOutcome->outcome == EnhancementOutcome::Case::success;
    };
    ports.now = [fixture] {
        return wallClockAt(fixture->clock);
    };
    ports.completionDetail = [fixture] {
        return fixture->completionDetail;
    };
    ports.interruptionNote = [] {
        return std::optional<QString>();
    };
    // Texts are appended, so published lists them in the order they came out. The summary callback
    // writes the same completionDetail field as the standard output's, and the later of the two
    // writes stands.
    DictationCompletion::Listener listener{
        .published = [fixture](const QString& text,
                               OnboardingCompletionSource) { fixture->published.push_back(text); },
        .detectedLanguage = [](const std::optional<QString>&) {},
        .recordingState = [fixture](RecordingState state) { fixture->publishState(state); },
        .completionSummary =
            [fixture](const QString&, const std::optional<QString>& detail) {
                fixture->completionDetail = detail;
            },
        .processingEnded = [] {},
        .playSound = [](SoundEffect) {},
    };
    return {std::move(services), std::move(ports), std::move(listener)};
}

// Builds the services in dependency order: later ones take references or pointers to earlier ones,
// so a block moved up may dereference a manager that does not exist yet.
DictationRoadFixture::DictationRoadFixture()
    : defaults(
          std::make_shared<UserDefaultsStore>(folder.filePath(QStringLiteral("settings.json"))))
    , preferences(defaults)
    , writeQueue(std::make_shared<SerialDispatchQueue>(QStringLiteral("test.dictationRoad.write")))
    , teardownQueue(
          std::make_shared<SerialDispatchQueue>(QStringLiteral("test.dictationRoad.teardown"))) {
    const QString modelsFolder = folder.filePath(QStringLiteral("Models"));
    QDir().mkpath(modelsFolder);
    // Writes a model file under the name the catalogue gives for the id. It has to be in place
    // before loadAvailableModels runs below, so that there is a model to find.
    dantrel::test::GgmlWhisperModelWriter().write(
        (modelsFolder + "/" + WhisperModelCatalog::model(whisperModelId)->name).toStdString());
    WhisperModelManager::Environment models;
    models.defaults = defaults;
    models.modelsDirectory = modelsFolder;
    models.clock = &clock;
    // Fixed figures stand in for the real machine's, so nothing derived from them varies with the
    // computer that runs the tests.
    models.machine =
        SystemCapabilityProfile{.isAppleSilicon = true, .memoryGB = 8, .logicalCPUCount = 8};
    // Points model downloads at a closed local origin, so they cannot reach a real model hub.
    models.modelHubBase = LoopbackProviderServer::closedOrigin();
    whisperModels = std::make_unique<WhisperModelManager>(models);
    whisperModels->loadAvailableModels();
    parakeetModels = std::make_unique<ParakeetModelManager>(ParakeetModelManager::Environment{
        .modelsRoot = folder.filePath(QStringLiteral("KestruneModels")).toStdString()});
    apiKeys.emplace(keychain.client(), preferences);
    diagnostics = std::make_unique<DiagnosticsStore>(defaults);

    const std::filesystem::path support = folder.filePath(QStringLiteral("Support")).toStdString();
    retained = std::make_shared<RetainedRecordingStore>(
        FileOperations::standard(), support / "RetainedRecordings", [] { return std::nullopt; });
    // Remembered so that storedRecords can open the same library again from disk.
    libraryFile = support / "VelmoraHistory.store";
    TranscriptionHistoryManager::Dependencies library{.clock = clock};
    library.fileOperations = FileOperations::standard();
    library.store = LibraryStore::openPersistent(libraryFile, *FileOperations::standard()).store;
    library.retainedRecordingStore = retained;
    library.dataLocations = VelmoraDataLocations::make(support, FileOperations::standard());
    library.learnCorrection = [](const QString&, const QString&) {
    };
    history = std::make_unique<TranscriptionHistoryManager>(std::move(library));

    // Begins with the operations the insertion service makes for this pasteboard and keystroke
    // road. The focus check and the window activation are then replaced, so that neither depends
    // on a real desktop.
    TextInsertionService::Operations delivery = TextInsertionService::operationsFor(
        pasteboard,
        std::make_shared<KeystrokeRoadChooser>(
            std::vector<std::shared_ptr<KeystrokeRoad>>{keystrokeRoad}),
        std::make_shared<X11TargetWindows>());
    delivery.focusedWindowIsX11 = [] {
        return true;
    };
    // The window manager brings the target's window at once.
    delivery.activateTarget = [this](const TextInsertionTargetSnapshot& target,
                                     std::function<void()> onActive) {
        // Stored before onActive runs, because that call may send the paste straight away, and the
        // send handler picks the target up from activated_.
        activated_ = target;
        onActive();
        return std::make_unique<QObject>();
    };
    keystrokeRoad->onSend = [this](SyntheticKeystroke chord) {
        // Records the chord, the pasteboard's text at that moment and the window activated for it.
        // The exchange empties activated_, so after one activation and two chords the first entry
        // names the target and the second has none.
        pastes.push_back({chord, pasteboard->string(), std::exchange(activated_, std::nullopt)});
    };
    insertion = std::make_unique<TextInsertionService>(std::move(delivery), clock, defaults);
    contextProvider = std::make_unique<AccessibilityContextProvider>(desktop);
    runningNotes =
        std::make_unique<RunningNotesStore>(FileOperations::standard(), support / "RunningNotes",
                                            [this] { return wallClockAt(clock).toLocalTime(); });
    notifications = std::make_unique<NotificationManager>(
        defaults, std::make_unique<RecordingNotifier>(notices), [] {});
    // Both permissions are granted before the manager is built, so it finds them in place whenever
    // it first asks.
    permissionSystem->microphone = MicrophoneAuthorization::authorized;
    permissionSystem->accessibility = true;
    permissions = std::make_unique<PermissionsManager>(
        defaults,
        AppInstallContext(QStringLiteral("/usr/bin/dantrel"), QDir::homePath(),
                          CodeSignatureStability::unknown()),
        permissionSystem, clock);
    circuitBreaker = std::make_shared<CloudProviderCircuitBreaker>(5, 60.0, clock);
    MeetingCaptureStore::Dependencies meetings{.clock = clock};
    // Meetings share the history's library store, so history has to be built before this.
    meetings.store = history->libraryStore();
    meetingStore = std::make_unique<MeetingCaptureStore>(std::move(meetings));
    meetingCapture =
        std::make_unique<MeetingLiveCaptureSession>(MeetingLiveCaptureSession::Dependencies{
            .meetingStore = *meetingStore,
            .meetingAssetStore = MeetingAssetStore(preferences, FileOperations::standard()),
            .backend = std::make_shared<DefaultMeetingLiveCaptureBackend>(
                [this] { return PulseMeetingLiveCaptureBackend::make(meetingStopNotifier); }),
            .permissionSummaryProvider = [this] { return permissions->meetingPermissionSummary(); },
            .liveCaptureSupportedProvider =
                [] {
                    return MeetingAvailability::liveCaptureSupported(
                        AppDistributionTarget::channel);
                },
            .audioSourceConfigurationProvider =
                [this](AudioCaptureIntent intent) {
                    return preferences.audioSourceConfiguration(intent);
                },
            .clock = clock,
            .stopNotifier = meetingStopNotifier,
        });
    // Sends the Ollama address in the preferences to the loopback server as well, in line with the
    // endpoints that enhancementEngines uses.
    defaults->setString(AppPreferencesKeys::ollamaBaseURL, languageModelServer.origin());
    languageModelTransport = std::make_unique<ProviderHTTPTransport>(languageModelNetwork, clock);
    providerHealth = std::make_unique<AIEnhancementProviderHealth>(clock);
    modes = std::make_unique<ModeManager>(defaults);
    // Dereferences the insertion service and the context provider, so both must exist by now.
    commandModes = std::make_unique<CommandModeManager>(
        *insertion, *contextProvider, CommandModeManager::ReplaceSelectionOverride{}, preferences,
        clock);
    // Processes would be started for real, timed by the manual clock, while opening a link does
    // nothing and answers false. The owner's declining confirmation stands in front of both.
    agentExecutor = std::make_unique<AgentExecutor>(
        [this](AgentProcessRequest request) {
            return AgentExecutor::makeProcessOperation(std::move(request), clock);
        },
        [](QUrl) -> QCoro::Task<bool> { co_return false; }, folder.path());
}

// The owner holds raw pointers to the fixture's members. Members are destroyed after this body has
// run, so the owner must go here, while they are all still alive.
DictationRoadFixture::~DictationRoadFixture() {
    destroyOwner();
}

// Replaces the owner as if the application had been started again: settings, history and other
// fixture services stay, while the shown feedback starts afresh. The old owner goes first, so its
// last steps cannot write over the values reset below.
void DictationRoadFixture::buildOwner() {
    destroyOwner();
    // A new owner shows a new application's feedback.
    shownState = RecordingState::idle();
    completionDetail.reset();
    lastEnhancementOutcome.reset();
    // Created before the owner, whose constructor passes it on to the operations.
    lifetime_ = std::make_shared<const bool>(true);
    owner_ = std::make_unique<Owner>(*this, lifetime_);
    settle();
}

// Drops the fixture's token but leaves owner_ and its objects in memory. A test can thus let late
// work run against an owner that counts as gone before destroyOwner frees it.
void DictationRoadFixture::expireOwner() {
    lifetime_.reset();
}

// The token goes before the objects, so work that wakes during their destruction already finds it
// dropped by the fixture. Calling this without an owner does no harm, as both resets accept empty
// pointers.
void DictationRoadFixture::destroyOwner() {
    expireOwner();
    owner_.reset();
}

// Handling one event may post another, so the loop is turned several times. The count is fixed:
// work that needs more rounds, or a thread that has not posted yet, is not waited for.
void DictationRoadFixture::settle() {
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::processEvents();
    }
}

// The generation rises on each publication, even when the new state equals the old one. That tells
// two showings of the same feedback apart.
void DictationRoadFixture::publishState(RecordingState state) {
    shownState = std::move(state);
    ++feedbackGeneration_;
}

FeedbackDismissal::Ports DictationRoadFixture::feedbackDismissalPorts() {
    FeedbackDismissal::Ports ports;
    ports.shownFeedback = [this]() -> std::optional<FeedbackDismissal::ShownFeedback> {
        std::optional<RecordingFailure> failure;
        // The failure is read only in the error state; in other states the field stays empty.
        if (shownState.stateCase() == Case::error) {
            failure = shownState.failure();
        }
        return FeedbackDismissal::ShownFeedback{feedbackGeneration_,
                                                shownState.stateCase() == Case::complete,
                                                std::move(failure), completionDetail, false};
    };
    ports.now = [this] {
        return wallClockAt(clock);
    };
    // Going back to idle is a publication too, so it also raises the generation.
    ports.returnToIdle = [this] {
        publishState(RecordingState::idle());
    };
    return ports;
}

SmartModePreviewOffer::Ports DictationRoadFixture::smartModePreviewPorts() {
    SmartModePreviewOffer::Ports ports;
    ports.chosenModeRewrites = [this] {
        return modes->activeMode().aiEnabled;
    };
    // The dismissal is kept in the fixture's defaults, not in the owner, so it still holds after
    // buildOwner makes a new one.
    ports.wasDismissed = [this] {
        return defaults->boolean(AppPreferencesKeys::smartModePreviewDismissed);
    };
    ports.rememberDismissal = [this] {
        defaults->setBoolean(AppPreferencesKeys::smartModePreviewDismissed, true);
    };
    ports.enhanceWithAI = [](QString text, TranscriptionMode) -> QCoro::Task<QString> {
        // The preview is no part of what the road delivers.
        co_return text;
    };
    return ports;
}

// Reads owner_ directly, so an owner must exist. The recording's port asks hasOwner before it
// calls this. The session number and the recording's gate go in together, which binds the
// coordinator to that one session.
LiveTranscriptionModeCoordinator
DictationRoadFixture::makeLiveTranscriptionModeCoordinator(quint64 session) {
    LiveTranscriptionModeCoordinator::Operations operations =
        owner_->operations.liveTranscriptionModeOperations(
            session, owner_->recording->liveTranscriptionSessionGate());
    operations.onRawTranscription = [](const QString&) {
    };
    operations.onProcessingStage = [](const std::optional<QString>&) {
    };
    operations.onEnhancingState = [](bool) {
    };
    return LiveTranscriptionModeCoordinator(std::move(operations));
}

// A failed assertion leaves this function but not the test that called it, so a caller that must
// not go on has to check for a fatal failure itself.
void DictationRoadFixture::startRecording() {
    ASSERT_TRUE(owner_);
    owner_->recording->start();
    // Waits for any state other than starting, so a refused start ends the wait as well. The
    // comparison that follows then reports the state it ended in.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return shownState.stateCase() != Case::starting; }));
    ASSERT_EQ(shownState, RecordingState::recording());
}

// Delivers whole buffers and rounds up, so at least the requested time is heard. If a buffer held
// 4800 frames, 0.25 seconds would need 2.5 and three would be sent. Zero seconds sends none. The
// manual clock is not moved, so a test that depends on elapsed time must advance it separately.
void DictationRoadFixture::speak(double seconds) {
    const int buffers =
        static_cast<int>(std::ceil(seconds * 48000 / AudioCaptureManager::tapBufferFrames));
    for (int index = 0; index < buffers; ++index) {
        hardware->deliver(toneBuffer());
    }
    // An empty block run with sync returns once the blocks queued before it are done. Writing can
    // lead to teardown work and both can post to the event loop, so they are drained in that order
    // and more than once.
    for (int round = 0; round < 3; ++round) {
        writeQueue->sync([] {});
        teardownQueue->sync([] {});
        settle();
    }
}

// Only asks for the stop. The transcription and delivery that follow are awaited with
// waitUntilSettled.
void DictationRoadFixture::stopRecording() {
    ASSERT_TRUE(owner_);
    owner_->recording->stop(std::nullopt);
}

bool DictationRoadFixture::waitUntilSettled() {
    return dantrel::test::runEventLoopUntil(
        [&] {
            // Idle counts as settled along with complete and error, so a dictation that ends
            // without feedback does not hang the wait. It also means that a call before any
            // recording succeeds at once.
            const Case phase = shownState.stateCase();
            return phase == Case::complete || phase == Case::error || phase == Case::idle;
        },
        std::chrono::seconds(60));
}

// Having no owner, or no transcription started yet, counts as ended. A true answer therefore does
// not prove that a transcription ran.
bool DictationRoadFixture::transcriptionEnded() const {
    if (!owner_) {
        return true;
    }
    const std::optional<WorkflowTask>& task = owner_->recording->transcriptionTask();
    return !task || task->isFinished();
}

// Qt makes each reply a child of the access manager that created it, and it stays one until it is
// deleted. A reply that has finished but was not released therefore still counts as held.
bool DictationRoadFixture::languageModelRequestsLetGo() const {
    return languageModelNetwork.findChildren<QNetworkReply*>().isEmpty();
}

// Needs an owner. The gate is the same one handed to the live coordinators, so those already
// running see the change.
void DictationRoadFixture::invalidateSession() {
    owner_->recording->liveTranscriptionSessionGate().invalidate();
}

// Passing no value means that no application is in front.
void DictationRoadFixture::frontmost(std::optional<FrontmostAppContext> application) {
    desktop->current.frontmostApp = std::move(application);
}

// Uses the running process's real id along with the program's own identifier and name, so the
// context describes this program and not another application.
void DictationRoadFixture::frontmostIsThisProgram() {
    frontmost(FrontmostAppContext{static_cast<qint32>(QCoreApplication::applicationPid()),
                                  AppBranding::bundleIdentifier, AppBranding::displayName,
                                  std::nullopt});
}

// Opens the library file afresh, so the answer shows what has reached the disk and not what the
// history manager holds in memory.
QList<TranscriptionRecord> DictationRoadFixture::storedRecords() const {
    return LibraryStore::openPersistent(libraryFile, *FileOperations::standard()).records;
}

// Only names a path and creates nothing. It lies outside the RunningNotes folder that the
// constructor gives to the notes store.
std::filesystem::path DictationRoadFixture::runningNotesFile() const {
    return folder.filePath(QStringLiteral("Notes/dictated.txt")).toStdString();
}

// A missing or unreadable file gives an empty string, the same as an empty file, so an empty
// result does not show that the file exists.
QString DictationRoadFixture::runningNotesText() const {
    QFile file(runningNotesFile());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace velmora::test
