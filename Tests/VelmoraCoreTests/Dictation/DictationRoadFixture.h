#pragma once

#include "Enhancement/LoopbackProviderServer.h"
#include "Permissions/ScriptedPermissionSystem.h"
#include "Support/ManualClock.h"
#include "System/KeychainTestSupport.h"
#include "Text/Insertion/MemoryPasteboard.h"
#include "Text/Insertion/ScriptedContextSource.h"
#include "Text/Insertion/ScriptedKeystrokeRoad.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Contracts/Notifications/DesktopNotifier.h"
#include "VelmoraCore/Dictation/AgentModeCoordinator.h"
#include "VelmoraCore/Dictation/CommandModeCoordinator.h"
#include "VelmoraCore/Dictation/CompletionNotice.h"
#include "VelmoraCore/Dictation/DictationCompletion.h"
#include "VelmoraCore/Dictation/DictationOperations.h"
#include "VelmoraCore/Dictation/DictationRecording.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Dictation/FeedbackDismissal.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Dictation/SmartModePreviewOffer.h"
#include "VelmoraCore/Dictation/StandardTranscriptionOutputCoordinator.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/TranscriptEnhancer.h"
#include "VelmoraCore/Enhancement/Translation/TranscriptTranslator.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/OutputTargetMemory.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCoreTests/Audio/Files/ScriptedInputHardware.h"

#include <QNetworkAccessManager>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::test {

// One dictation's road in the core, from the microphone to the keystroke,
// without the application: the dictation's use cases wired from
// DictationOperations as the application's state wires them, with the
// state's publishing replaced by what the fixture keeps for the test.
//
// Under it are real parts: a settings file, the library on a SQLite file,
// a models folder holding a generated Whisper model (it always hears
// " hello"), a capture over a scripted microphone, running notes in the
// test folder, language-model rewrites sent to a loopback server as Ollama
// requests, and the paste through the text insertion service over an
// in-memory clipboard and a keystroke road that records each chord with the
// clipboard's text when it went out. Everything is timed by a manual clock.
class DictationRoadFixture {
public:
    // One keystroke the road sent: the chord, what the clipboard held then,
    // and the window brought to the front for it (none: it was already).
    struct Paste {
        SyntheticKeystroke chord;
        std::optional<QString> clipboard;
        std::optional<TextInsertionTargetSnapshot> activated;
        bool operator==(const Paste&) const = default;
    };

    DictationRoadFixture();
    ~DictationRoadFixture();
    DictationRoadFixture(const DictationRoadFixture&) = delete;
    DictationRoadFixture& operator=(const DictationRoadFixture&) = delete;

    // Builds the dictation's use cases over the services below, with a
    // fresh lifetime token.
    void buildOwner();
    // The owner's token expires, as when the application's state begins to
    // go; the use cases themselves stay.
    void expireOwner();
    // The token expires and then the use cases go, in the order the
    // application's state lets them go.
    void destroyOwner();
    bool hasOwner() const { return static_cast<bool>(owner_); }

    // Starts a dictation and waits until the microphone runs.
    void startRecording();
    // Plays seconds of tone into the running capture.
    void speak(double seconds);
    // Stops the dictation; its transcription runs on from the event loop.
    void stopRecording();
    // Waits until the shown phase is no longer processing (complete, error
    // or idle).
    bool waitUntilSettled();
    // The current dictation's transcription task has ended.
    bool transcriptionEnded() const;
    // Every language-model request sent has come back and been let go, so
    // whatever waited on it has run on.
    bool languageModelRequestsLetGo() const;
    // Drops the current dictation's session, as a cancel does.
    void invalidateSession();

    // Lets the callbacks and followers posted to the main thread run.
    static void settle();

    // Puts an application in front.
    void frontmost(std::optional<FrontmostAppContext> application);
    void frontmostIsThisProgram();

    // The library as a new reader of its file sees it.
    QList<TranscriptionRecord> storedRecords() const;
    // The running notes file, as a new reader sees it.
    std::filesystem::path runningNotesFile() const;
    QString runningNotesText() const;

    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    AppPreferences preferences;
    dantrel::test::ManualClock clock;
    std::unique_ptr<WhisperModelManager> whisperModels;
    std::unique_ptr<ParakeetModelManager> parakeetModels;
    FakeKeychain keychain;
    std::optional<APIKeyManager> apiKeys;
    std::unique_ptr<DiagnosticsStore> diagnostics;
    std::shared_ptr<RetainedRecordingStore> retained;
    std::filesystem::path libraryFile;
    std::unique_ptr<TranscriptionHistoryManager> history;
    std::shared_ptr<ScriptedInputHardware> hardware = std::make_shared<ScriptedInputHardware>();
    std::shared_ptr<SerialDispatchQueue> writeQueue;
    std::shared_ptr<SerialDispatchQueue> teardownQueue;
    NotificationCenter notificationCenter;

    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<ScriptedKeystrokeRoad> keystrokeRoad =
        std::make_shared<ScriptedKeystrokeRoad>(KeystrokeRoadKind::x11Keystrokes);
    std::vector<Paste> pastes;
    std::unique_ptr<TextInsertionService> insertion;
    std::shared_ptr<ScriptedContextSource> desktop = std::make_shared<ScriptedContextSource>();
    std::unique_ptr<AccessibilityContextProvider> contextProvider;
    std::unique_ptr<RunningNotesStore> runningNotes;
    std::vector<NotificationRequest> notices;
    std::unique_ptr<NotificationManager> notifications;
    std::shared_ptr<ScriptedPermissionSystem> permissionSystem =
        std::make_shared<ScriptedPermissionSystem>();
    std::unique_ptr<PermissionsManager> permissions;
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker;
    std::unique_ptr<MeetingCaptureStore> meetingStore;
    MeetingLiveCaptureStopNotifier meetingStopNotifier;
    std::unique_ptr<MeetingLiveCaptureSession> meetingCapture;
    LoopbackProviderServer languageModelServer;
    QNetworkAccessManager languageModelNetwork;
    std::unique_ptr<ProviderHTTPTransport> languageModelTransport;
    std::unique_ptr<AIEnhancementProviderHealth> providerHealth;
    std::unique_ptr<ModeManager> modes;
    std::unique_ptr<CommandModeManager> commandModes;
    std::unique_ptr<AgentExecutor> agentExecutor;

    // What the application would show.
    RecordingState shownState = RecordingState::idle();
    std::optional<QString> completionDetail;
    // Each text the completion published as the last transcription.
    std::vector<QString> published;
    std::optional<EnhancementOutcome> lastEnhancementOutcome;

private:
    struct Owner;

    void publishState(RecordingState state);
    FeedbackDismissal::Ports feedbackDismissalPorts();
    SmartModePreviewOffer::Ports smartModePreviewPorts();
    LiveTranscriptionModeCoordinator makeLiveTranscriptionModeCoordinator(quint64 session);

    std::shared_ptr<const bool> lifetime_;
    qint64 feedbackGeneration_ = 0;
    // The window the last activation brought, until a keystroke goes to it.
    std::optional<TextInsertionTargetSnapshot> activated_;
    std::unique_ptr<Owner> owner_;
};

} // namespace velmora::test
