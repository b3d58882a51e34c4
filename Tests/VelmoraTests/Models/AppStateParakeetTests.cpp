// The on-device Parakeet engine in the workflow, on real parts: the model set
// made from a publisher's checkpoint fetched from a loopback hub the way the
// Setup card fetches it (its joint network says "hello" on every frame), or
// generated TorchScript models placed in the model folder that hear "hello"
// where the audio is loud, a microphone of the sound server, the library on
// its SQLite file and the paste into another application.

#include "AppStateHarness.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/PulseTestDevices.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Contracts/Audio/AudioPCMBuffer.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"
#include "VelmoraCoreTests/Engines/Parakeet/ParakeetTestModels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>

namespace velmora {
namespace {
namespace appStateParakeetTests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using dantrel::test::LogCapture;
using dantrel::test::ParakeetTestModels;
using dantrel::test::PasteTargetProcess;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using Backend = TranscriptionBackend;
using Case = RecordingState::Case;

const QString parakeetModelName = QStringLiteral("Parakeet TDT 0.6B v3");

class AppStateParakeetTest : public dantrel::test::ParakeetModelHubTest {
protected:
    AppState& state() { return *harness_.state; }

    // Makes the model set from the checkpoint on the hub in the harness's
    // Parakeet manager, as the Setup card's download does.
    void downloadModel() {
        serveCheckpoint(kestrune::test::ParakeetTestCheckpoint::files(helloOnEveryFrame()));
        prepareManager();
    }

    // The generated models in the model folder, then the Setup card's
    // download, which finds them complete and loads them.
    void placeModel() {
        ParakeetTestModels::place(modelsRoot_ / ParakeetTestModels::folderName,
                                  dantrel::test::ParakeetTestVocabulary::hello);
        prepareManager();
    }

    void prepareManager() {
        harness_.parakeetModels = std::make_unique<ParakeetModelManager>(
            ParakeetModelManager::Environment{.modelsRoot = modelsRoot_});
        runTask(harness_.parakeetModels->download());
        ASSERT_EQ(harness_.parakeetModels->state(), ParakeetModelState::ready())
            << harness_.parakeetModels->state().description().toStdString();
    }

    // A WAV of silence around a short loud stretch the test models hear as
    // "hello".
    fs::path speechFile() const {
        std::vector<float> samples(24000, 0.0F);
        std::fill_n(samples.begin() + 8000, 1280, 0.5F);
        const fs::path file = rootPath_ / "speech.wav";
        dantrel::test::writeWavFile(file, dantrel::test::WavAudio{16000, 1, samples});
        return file;
    }

    AudioFileTranscriptionOutput transcribeFile(const fs::path& file) {
        AudioFileTranscriptionCoordinator::Request request;
        request.inputURL = file;
        request.language = QStringLiteral("en");
        request.backendDisplayName = state().currentFileTranscriptionBackendDisplayName();
        request.modelName = state().currentFileTranscriptionModelName();
        return runTask(state().makeAudioFileTranscriptionCoordinator().transcribeFile(request));
    }

    // The complete model set in the state's Parakeet folder, with a decoder
    // that does not load, and Parakeet pinned.
    void placeCorruptModel() {
        const fs::path folder = harness_.parakeetModels->modelFolder();
        ParakeetTestModels::place(folder, dantrel::test::ParakeetTestVocabulary::hello);
        ParakeetTestModels::writeFile(folder / "Decoder.mlmodelc" / "model.pt",
                                      "not a TorchScript module");
        harness_.makeState();
        test::AppStateHarness::settle();
        state().setEnginePreference(TranscriptionEnginePreference::parakeet);
        ASSERT_EQ(state().selectedBackend(), Backend::parakeet);
    }

    // The hub's checkpoint with its weights damaged, at the size its listing
    // names.
    void serveDamagedCheckpoint() {
        const std::map<std::string, std::string> files =
            kestrune::test::ParakeetTestCheckpoint::files(helloOnEveryFrame());
        std::map<std::string, std::string> served = files;
        std::string& weights = served["model.safetensors"];
        weights[weights.size() / 2] = static_cast<char>(weights[weights.size() / 2] ^ 0x5A);
        serveCheckpoint(files, served);
    }

    // One take on the scripted microphone: a second of a steady level, which
    // the test models hear as "hello", then the stop and its transcription.
    void take() {
        state().startRecording();
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().recordingState().stateCase() != Case::starting; }));
        ASSERT_EQ(state().recordingState(), RecordingState::recording());
        const QList<float> level(AudioCaptureManager::tapBufferFrames, 0.5F);
        for (int delivered = 0; delivered < 48000;
             delivered += AudioCaptureManager::tapBufferFrames) {
            harness_.hardware->deliver(AudioPCMBuffer::fromChannels(48000, {level}));
        }
        harness_.drainCapture();
        state().stopRecording();
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().recordingState().stateCase() != Case::processing; }, 60s));
    }

    test::AppStateHarness harness_;
};

TEST_F(AppStateParakeetTest, ADictationWithParakeetIsPastedAndRecorded) {
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    const dantrel::test::PulseTestDevices devices;
    ASSERT_NO_FATAL_FAILURE(harness_.useMicrophone(devices.microphoneName()));
    ASSERT_NO_FATAL_FAILURE(downloadModel());
    // The live preview runs on the Parakeet model too.
    harness_.defaults->setBoolean(AppPreferencesKeys::streamingEnabled, true);
    PasteTargetProcess target(false, QStringLiteral("Notepad"));
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.activateThroughWindowManager());
    harness_.useDesktop();
    AppState& appState = harness_.makeState();
    test::AppStateHarness::settle();
    appState.setEnginePreference(TranscriptionEnginePreference::parakeet);
    ASSERT_EQ(appState.selectedBackend(), Backend::parakeet);

    appState.startRecording();
    ASSERT_TRUE(
        runEventLoopUntil([&] { return appState.recordingState().stateCase() != Case::starting; }));
    ASSERT_EQ(appState.recordingState(), RecordingState::recording());
    devices.play(QString::fromStdString(speechFile().string()));
    appState.stopRecording();

    ASSERT_TRUE(runEventLoopUntil(
        [&] { return appState.recordingState().stateCase() != Case::processing; }, 60s));
    ASSERT_EQ(appState.recordingState(), RecordingState::complete())
        << appState.recordingState()
               .failure()
               .value_or(RecordingFailure::noSpeechDetected())
               .message()
               .toStdString();
    harness_.clock.advance(50ms);
    const std::optional<QByteArray> pasted = target.waitForLine("TEXT ");
    ASSERT_TRUE(pasted.has_value());
    EXPECT_EQ(QString::fromUtf8(*pasted), appState.lastTranscription());
    EXPECT_TRUE(appState.lastTranscription().contains(QStringLiteral("ello")))
        << appState.lastTranscription().toStdString();

    const QList<TranscriptionRecord> records = harness_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().backend, QStringLiteral("Parakeet"));
    EXPECT_EQ(records.front().modelName, parakeetModelName);
    EXPECT_EQ(records.front().text, appState.lastTranscription());
    ASSERT_TRUE(records.front().audioFileIdentifier.has_value());
}

TEST_F(AppStateParakeetTest, AFileJobAndTheAutomaticChoiceUseTheDownloadedModel) {
    ASSERT_NO_FATAL_FAILURE(placeModel());
    harness_.placeModel(QStringLiteral("ggml-base"));
    harness_.rescan();
    harness_.preferences.setSelectedLanguage(QStringLiteral("en"));
    harness_.makeState();
    test::AppStateHarness::settle();
    // English session with the model present: automatic picks Parakeet,
    // whatever Whisper models exist.
    ASSERT_EQ(state().selectedBackend(), Backend::parakeet);

    const AudioFileTranscriptionOutput output = transcribeFile(speechFile());

    EXPECT_EQ(output.text, QStringLiteral("Hello."));
    EXPECT_EQ(state().currentFileTranscriptionBackendDisplayName(), QStringLiteral("Parakeet"));
    EXPECT_EQ(state().currentFileTranscriptionModelName(), parakeetModelName);
}

TEST_F(AppStateParakeetTest, ADeletedModelFolderNeverStartsAParakeetDictation) {
    ASSERT_NO_FATAL_FAILURE(downloadModel());
    harness_.placeModel(QStringLiteral("ggml-base"));
    harness_.rescan();
    harness_.preferences.setSelectedLanguage(QStringLiteral("en"));
    harness_.makeState();
    test::AppStateHarness::settle();
    fs::remove_all(harness_.parakeetModels->modelFolder());

    // Automatic falls back to the prepared Whisper model at the next start.
    state().startRecording();
    EXPECT_EQ(state().selectedBackend(), Backend::whisperLocal);
    EXPECT_EQ(state().recordingState(), RecordingState::starting());
    state().cancelRecording(true);
    test::AppStateHarness::settle();

    // Pinned Parakeet is refused with the failure that leads to its download.
    state().setEnginePreference(TranscriptionEnginePreference::parakeet);
    state().startRecording();
    EXPECT_EQ(state().selectedBackend(), Backend::parakeet);
    const std::optional<RecordingFailure> failure = state().recordingState().failure();
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure, RecordingFailure::from(std::make_exception_ptr(
                            TranscriptionError::parakeetModelNotDownloaded())));
    ASSERT_TRUE(failure->recoveryAction().has_value());
    EXPECT_EQ(failure->recoveryAction()->title, QStringLiteral("Open Speech Engine"));
}

TEST_F(AppStateParakeetTest, ACorruptModelFailsTheJobWithTheLoadError) {
    const fs::path folder = harness_.parakeetModels->modelFolder();
    ParakeetTestModels::place(folder, dantrel::test::ParakeetTestVocabulary::hello);
    ParakeetTestModels::writeFile(folder / "Decoder.mlmodelc" / "model.pt",
                                  "not a TorchScript module");
    harness_.makeState();
    state().setEnginePreference(TranscriptionEnginePreference::parakeet);

    try {
        transcribeFile(speechFile());
        ADD_FAILURE() << "the file was transcribed";
    } catch (const TranscriptionError& error) {
        EXPECT_EQ(error.errorCase(), TranscriptionError::Case::transcriptionFailed);
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Transcription failed: ")))
            << error.message().toStdString();
        EXPECT_FALSE(error.payloadText().isEmpty());
    }
}

TEST_F(AppStateParakeetTest, ATakeOnACorruptModelFailsWithTheRepairsErrorAndIsKeptForARetry) {
    // The package repairs a folder that does not load once, from the hub's
    // checkpoint; here the hub's copy is damaged.
    serveDamagedCheckpoint();
    ASSERT_NO_FATAL_FAILURE(placeCorruptModel());
    const LogCapture engineLog(QStringLiteral("com.dantrel.ParakeetEngine"));

    ASSERT_NO_FATAL_FAILURE(take());

    const std::optional<RecordingFailure> failure = state().recordingState().failure();
    ASSERT_TRUE(failure.has_value());
    const auto logged = engineLog.messages();
    ASSERT_EQ(logged.size(), 1);
    EXPECT_EQ(logged.front().first, QtCriticalMsg);
    const QString prefix = QStringLiteral("Parakeet transcription failed: ");
    ASSERT_TRUE(logged.front().second.startsWith(prefix)) << logged.front().second.toStdString();
    const QString loadError = logged.front().second.mid(prefix.size());
    EXPECT_TRUE(loadError.startsWith(QStringLiteral("Failed to download model.safetensors: ")))
        << loadError.toStdString();
    EXPECT_EQ(*failure, RecordingFailure::from(std::make_exception_ptr(
                            TranscriptionError::transcriptionFailed(loadError))));
    const QList<TranscriptionRecord> records = harness_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().backend, QStringLiteral("Parakeet"));
    ASSERT_TRUE(records.front().revisionSummary.has_value());
    EXPECT_TRUE(records.front().revisionSummary->startsWith(QStringLiteral("Transcription failed")))
        << records.front().revisionSummary->toStdString();
    ASSERT_TRUE(records.front().audioFileIdentifier.has_value());
    EXPECT_TRUE(fs::exists(harness_.retained->url(*records.front().audioFileIdentifier)));
}

TEST_F(AppStateParakeetTest, ACorruptModelIsRepairedFromTheHubOnce) {
    serveCheckpoint(kestrune::test::ParakeetTestCheckpoint::files(helloOnEveryFrame()));
    ASSERT_NO_FATAL_FAILURE(placeCorruptModel());

    ASSERT_NO_FATAL_FAILURE(take());

    ASSERT_EQ(state().recordingState(), RecordingState::complete())
        << state()
               .recordingState()
               .failure()
               .value_or(RecordingFailure::noSpeechDetected())
               .message()
               .toStdString();
    EXPECT_TRUE(state().lastTranscription().contains(QStringLiteral("ello")))
        << state().lastTranscription().toStdString();
}

TEST_F(AppStateParakeetTest, ACorruptModelWithTheHubOutOfReachEndsInTheDownloadAsk) {
    ASSERT_NO_FATAL_FAILURE(placeCorruptModel());

    ASSERT_NO_FATAL_FAILURE(take());

    // The repair removed the damaged folder and could not fetch a new one:
    // the take fails, and the next one asks for the download.
    ASSERT_EQ(state().recordingState().stateCase(), Case::error);
    EXPECT_FALSE(harness_.parakeetModels->isDownloaded());
    EXPECT_EQ(harness_.storedRecords().size(), 1);
    harness_.clock.advance(10s);
    test::AppStateHarness::settle();
    state().startRecording();
    EXPECT_EQ(state().recordingState(),
              RecordingState::error(RecordingFailure::from(
                  std::make_exception_ptr(TranscriptionError::parakeetModelNotDownloaded()))));
}

} // namespace appStateParakeetTests
} // namespace
} // namespace velmora
