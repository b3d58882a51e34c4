#pragma once

#include "Support/ManualClock.h"
#include "Velmora/Models/AppState.h"
#include "Velmora/Services/NetworkPathMonitor.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Configuration/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Services/Library/RetainedRecordingStore.h"
#include "VelmoraCore/Services/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Services/System/APIKeyManager.h"
#include "VelmoraCore/Services/System/DiagnosticsStore.h"
#include "VelmoraCore/Services/System/NotificationCenter.h"
#include "VelmoraCore/Support/SerialDispatchQueue.h"
#include "VelmoraCore/Whisper/WhisperModelManager.h"
#include "VelmoraCoreTests/Audio/ScriptedInputHardware.h"

#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <memory>
#include <optional>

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

// Everything an AppState is built over, in a temporary folder: a real
// settings file, a model manager over a models folder of generated Whisper
// models, keys in the test keyring, an in-memory library, retained
// recordings, a capture manager over a scripted microphone and a scripted
// network path, all timed by a manual clock.
class AppStateHarness {
public:
    AppStateHarness();
    ~AppStateHarness();

    // Writes a generated model (it hears " hello") under the catalogue name
    // of id; rescan() makes the model manager see it.
    void placeModel(const QString& id);
    // A file under the catalogue name of id that whisper.cpp cannot load.
    void placeBrokenModel(const QString& id);
    void rescan() { modelManager->loadAvailableModels(); }
    // Deletes every model file and the active model choice, then rescans.
    void removeModels();

    void storeKey(CloudProvider provider);
    void removeKeys();

    // Cloud engines send their requests to this origin from now on.
    void useProviderOrigin(const QString& origin);

    // The settings as a new reader of the file sees them.
    std::unique_ptr<UserDefaultsStore> reopenedSettings() const;

    AppState& makeState();
    // Lets the callbacks and followers posted to the main thread run.
    static void settle();
    // Waits until the capture's queues have finished what they were given,
    // then settles.
    void drainCapture();

    // A WAV file of a steady tone in the test folder.
    std::filesystem::path toneFile(const QString& name, double seconds) const;

    QTemporaryDir folder;
    std::shared_ptr<UserDefaultsStore> defaults;
    AppPreferences preferences;
    dantrel::test::ManualClock clock;
    std::unique_ptr<WhisperModelManager> modelManager;
    KeychainClient keychain;
    std::unique_ptr<APIKeyManager> apiKeys;
    std::unique_ptr<DiagnosticsStore> diagnostics;
    std::shared_ptr<RetainedRecordingStore> retained;
    std::unique_ptr<TranscriptionHistoryManager> history;
    std::shared_ptr<ScriptedInputHardware> hardware = std::make_shared<ScriptedInputHardware>();
    std::shared_ptr<SerialDispatchQueue> writeQueue;
    std::shared_ptr<SerialDispatchQueue> teardownQueue;
    ScriptedNetworkPath network;
    std::shared_ptr<HighThroughputBatchTranscribing> batchTranscriber;
    NotificationCenter notificationCenter;

    // What the state gave the capture manager as its level callback.
    AudioCaptureManager::LevelCallback levelCallback;
    std::unique_ptr<AppState> state;

private:
    QString modelsFolder() const;
};

} // namespace velmora::test
