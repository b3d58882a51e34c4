#pragma once

#include "Support/FakeNotificationService.h"
#include "Support/ManualClock.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Models/AppStateEnvironment.h"
#include "Velmora/Services/NetworkPathMonitor.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Dictation/DictationCompletion.h"
#include "VelmoraCore/Dictation/DictationRecording.h"
#include "VelmoraCore/Dictation/DictationRun.h"
#include "VelmoraCore/Dictation/FeedbackDismissal.h"
#include "VelmoraCore/Dictation/LiveTranscriptionModeCoordinator.h"
#include "VelmoraCore/Dictation/SmartModePreviewOffer.h"
#include "VelmoraCore/Dictation/StandardTranscriptionOutputCoordinator.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Engines/Selection/TranscriptionEngineChoice.h"
#include "VelmoraCore/Engines/TranscriptionEngineFactory.h"
#include "VelmoraCore/Engines/TranscriptionResult.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingWhisperEngine.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"
#include "VelmoraCore/Enhancement/AIEnhancementProviderHealth.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutor.h"
#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/TranscriptEnhancer.h"
#include "VelmoraCore/Enhancement/Translation/TranscriptTranslator.h"
#include "VelmoraCore/FileTranscription/AudioFileTranscriptionCoordinator.h"
#include "VelmoraCore/FileTranscription/HistoryRetranscriptionTarget.h"
#include "VelmoraCore/FileTranscription/Run/FileTranscriptionJobs.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Meetings/Store/MeetingCaptureStore.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProviderCircuitBreaker.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"
#include "VelmoraCore/System/Notifications/NotificationCenter.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"
#include "VelmoraCore/Text/Insertion/OutputTargetMemory.h"
#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"
#include "VelmoraCore/Text/Insertion/TextInsertionService.h"
#include "VelmoraCoreTests/Audio/Files/ScriptedInputHardware.h"
#include "VelmoraCoreTests/Enhancement/LanguageModelAnswers.h"
#include "VelmoraCoreTests/Enhancement/LoopbackProviderServer.h"
#include "VelmoraCoreTests/Text/Insertion/ScriptedContextSource.h"

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace velmora::test {

// Counts a signal's emissions while it exists.
class EmissionCounter {
public:
    template <typename Sender, typename Signal>
    EmissionCounter(const Sender* sender, Signal signal) {
        QObject::connect(sender, signal, &context_, [this] { ++count_; });
    }
    int count() const { return count_; }

private:
    QObject context_;
    int count_ = 0;
};

// Stands in for the system's reachability: the test reports path changes, from
// any thread, as the system's queue would.
class ScriptedNetworkPath {
public:
    void report(bool satisfied) const {
        if (handler_) {
            handler_(satisfied);
        }
    }
    bool isStarted() const { return static_cast<bool>(handler_); }
    bool wasCancelled() const { return cancelled_; }

    std::unique_ptr<NetworkPathMonitor> makeMonitor();

private:
    class Monitor;
    NetworkPathMonitor::PathUpdateHandler handler_;
    bool cancelled_ = false;
};

// The clipboard and the PRIMARY selection in memory.
class MemoryPasteboard final : public Pasteboard {
public:
    std::optional<QString> string() const override { return text_; }
    bool setPrimarySelection(const QString& text) override {
        primary_ = text;
        return true;
    }
    std::optional<QString> primarySelection() const override { return primary_; }
    QList<PasteboardItemData> items() const override { return items_; }
    void clearContents() override {
        text_.reset();
        items_.clear();
    }
    void setString(const QString& text) override {
        items_.clear();
        text_ = text;
    }
    void writeItems(const QList<PasteboardItemData>& items) override {
        text_.reset();
        items_ = items;
    }

private:
    std::optional<QString> text_;
    QList<PasteboardItemData> items_;
    std::optional<QString> primary_;
};

// The system's permission answers, as the test sets them.
class AppStatePermissionSystem final : public PermissionSystem {
public:
    bool accessibility = true;
    int accessibilityPrompts = 0;
    // The answer about the microphone; a request grants only an authorized
    // one.
    MicrophoneAuthorization microphone = MicrophoneAuthorization::authorized;
    // The settings pages opened, by anchor.
    QStringList openedSettings;

    MicrophoneAuthorization microphoneAuthorization() override { return microphone; }
    QCoro::Task<bool> requestMicrophoneAccess() override {
        co_return microphone == MicrophoneAuthorization::authorized;
    }
    bool isAccessibilityTrusted() override { return accessibility; }
    void promptForAccessibilityTrust() override { ++accessibilityPrompts; }
    bool isListenEventAccessGranted() override { return true; }
    bool requestListenEventAccess() override { return true; }
    bool isScreenCaptureAccessGranted() override { return true; }
    bool requestScreenCaptureAccess() override { return true; }
    bool openPrivacySettings(const QString& anchor) override {
        openedSettings.append(anchor);
        return true;
    }
};

// Everything an AppState is built over, in a temporary folder: a real
// settings file, a model manager over a models folder of generated Whisper
// models, keys in the test keyring, the library on a SQLite file, retained
// recordings, a capture manager over a scripted microphone and a scripted
// network path, running notes, a notification service on the session bus,
// delivery over an in-memory clipboard with recorded keystrokes and a
// scripted desktop context, all timed by a manual clock.
class AppStateHarness {
public:
    AppStateHarness();
    ~AppStateHarness();

    // Writes a generated model (it hears " hello") under the catalogue name
    // of id; rescan() makes the model manager see it.
    void placeModel(const QString& id);
    // Links a real whisper.cpp file in under the catalogue name of id.
    void placeModelFile(const QString& id, const QString& source);
    // A file under the catalogue name of id that whisper.cpp cannot load.
    void placeBrokenModel(const QString& id);
    void rescan() { modelManager->loadAvailableModels(); }
    // Deletes every model file and the active model choice, then rescans.
    void removeModels();
    // The model manager fetches its models from base from now on (a new
    // manager over the same folder). Before makeState().
    void useModelHub(const QString& base);

    void storeKey(CloudProvider provider);
    // Stores key (blank ones too, as a stale settings screen might) for a
    // language-model provider.
    void storeAIKey(AIProvider provider, const QString& key = QStringLiteral("sk-test-key"));
    void removeKeys();
    // A cloud language-model provider with a key and the user's consent to
    // send it text.
    void useAIProvider(AIProvider provider);

    // Language-model rewrites, translations and commands, the local
    // server's included, go to a loopback server from now on, timed by the
    // manual clock. Before makeState().
    LoopbackProviderServer& useLanguageModelServer();
    // Points the account service at origin. Before makeState().
    void useAccountService(const QString& origin);

    // Cloud engines send their requests to this origin from now on, also
    // those of a state made before: the key manager is renewed in place, so
    // the state's reference to it stays valid.
    void useProviderOrigin(const QString& origin);

    // The settings as a new reader of the file sees them.
    std::unique_ptr<UserDefaultsStore> reopenedSettings() const;

    AppState& makeState();
    // What makeState() builds the state with; tests may change it first.
    AppState::Environment environment();
    // Lets the callbacks and followers posted to the main thread run.
    static void settle();
    // Waits until the capture's queues have finished what they were given,
    // then settles.
    void drainCapture();

    // A WAV file of a steady tone in the test folder.
    std::filesystem::path toneFile(const QString& name, double seconds) const;

    // Delivers to the live desktop of $DISPLAY instead of the scripted one:
    // its clipboard, keystrokes, windows and context. Before makeState().
    void useDesktop();
    // Sends the keystrokes through this road instead of recording them; the
    // scripted clipboard stays. Before makeState().
    void useKeystrokeRoad(std::shared_ptr<KeystrokeRoad> road);

    // Records from the sound server's input of this name instead of the
    // scripted microphone, stored as the dictation source; the capture is
    // timed by the machine's clock. Before makeState().
    void useMicrophone(const QString& sourceName);

    // Puts an application in front of the scripted desktop; none leaves
    // nothing identifiable in front.
    void frontmost(std::optional<FrontmostAppContext> application,
                   std::optional<QString> nearbyText = std::nullopt);
    // This program's own window in front.
    void frontmostIsThisProgram();
    // The library as a new reader of its file sees it.
    QList<TranscriptionRecord> storedRecords() const;
    // The wall-clock time that goes with the manual clock's reading.
    QDateTime wallClock() const;

    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    AppPreferences preferences;
    dantrel::test::ManualClock clock;
    // The machine's clock, for a capture from the sound server.
    BootTimeClock machineClock;
    std::unique_ptr<WhisperModelManager> modelManager;
    // The Parakeet model folder lives under parakeetModelsRoot; nothing is
    // there at first.
    std::filesystem::path parakeetModelsRoot;
    std::unique_ptr<ParakeetModelManager> parakeetModels;
    KeychainClient keychain;
    // Held in place (never reseated): a made state refers to it.
    std::optional<APIKeyManager> apiKeys;
    std::unique_ptr<DiagnosticsStore> diagnostics;
    std::shared_ptr<RetainedRecordingStore> retained;
    std::unique_ptr<TranscriptionHistoryManager> history;
    std::shared_ptr<ScriptedInputHardware> hardware = std::make_shared<ScriptedInputHardware>();
    std::shared_ptr<SerialDispatchQueue> writeQueue;
    std::shared_ptr<SerialDispatchQueue> teardownQueue;
    ScriptedNetworkPath network;
    std::shared_ptr<HighThroughputBatchTranscribing> batchTranscriber;
    // The machine long file jobs are judged by; this one when empty.
    std::function<SystemCapabilityProfile()> capabilityProfile;
    NotificationCenter notificationCenter;

    std::filesystem::path libraryFile;
    std::shared_ptr<MemoryPasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    // "Ctrl+V" and "Return", each with the clipboard's text when sent.
    std::vector<std::pair<QString, std::optional<QString>>> keystrokes;
    // Whether a paste keystroke goes out; false: no road carried it.
    bool pasteKeystrokesGoOut = true;
    // Windows brought to the front before a paste; each comes at once.
    std::vector<TextInsertionTargetSnapshot> activations;
    std::unique_ptr<TextInsertionService> insertion;
    std::shared_ptr<ScriptedContextSource> desktop = std::make_shared<ScriptedContextSource>();
    std::unique_ptr<AccessibilityContextProvider> contextProvider;
    std::unique_ptr<RunningNotesStore> runningNotes;
    dantrel::test::FakeNotificationService notificationService;
    std::unique_ptr<NotificationManager> notifications;
    std::shared_ptr<AppStatePermissionSystem> permissionSystem =
        std::make_shared<AppStatePermissionSystem>();
    std::unique_ptr<PermissionsManager> permissions;
    // Opens a cloud engine's circuit after five failures for a minute.
    std::shared_ptr<CloudProviderCircuitBreaker> circuitBreaker;
    // The live meeting capture over the harness's library; idle unless a
    // test starts it.
    std::unique_ptr<MeetingCaptureStore> meetingStore;
    MeetingLiveCaptureStopNotifier meetingStopNotifier;
    std::unique_ptr<MeetingLiveCaptureSession> meetingCapture;
    std::vector<SoundEffect> sounds;
    bool applicationActive = true;
    bool accessibilityTrusted = true;

    // Language models: the loopback server once useLanguageModelServer()
    // made it, the providers' health and the modes over the test settings.
    std::unique_ptr<LoopbackProviderServer> languageModelServer;
    QNetworkAccessManager languageModelNetwork;
    std::unique_ptr<ProviderHTTPTransport> languageModelTransport;
    std::unique_ptr<AIEnhancementProviderHealth> enhancementHealth;
    std::unique_ptr<ModeManager> modes;
    // Command sessions over the delivery and context of the harness, made
    // by the first environment().
    std::unique_ptr<CommandModeManager> commandModes;
    // Agent actions run as real child processes timed by the manual clock;
    // addresses are recorded instead of opened.
    std::vector<AgentProcessRequest> agentProcesses;
    // The account service over the harness's keychain, talking to
    // useAccountService()'s address (at first one where nothing listens)
    // with requests timed by the manual clock.
    QNetworkAccessManager accountNetwork;
    ProviderHTTPTransport accountTransport{accountNetwork, clock};
    std::unique_ptr<AccountManager> accounts;
    std::vector<QUrl> openedAddresses;
    std::unique_ptr<AgentExecutor> agentExecutor;

    // The sound server's input recorded from, once useMicrophone() chose one.
    std::optional<QString> microphone;

    // What the state gave the capture manager as its level callback.
    AudioCaptureManager::LevelCallback levelCallback;
    std::unique_ptr<AppState> state;

private:
    QString modelsFolder() const;
};

} // namespace velmora::test
