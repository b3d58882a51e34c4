#pragma once

#include "VelmoraCore/Engines/ProfiledTranscriptionEngine.h"
#include "VelmoraCore/Engines/Quality/TranscriptionLoopPruningResult.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperLocalTranscriptionPayload.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class UserDefaultsStore;
class WhisperContext;
class WhisperModelManager;
class WhisperSampleDecoder;

// What a WhisperLocalEngine works with; the model manager and the clock are
// required.
struct WhisperLocalEngineEnvironment {
    // Makes the decoder of a loaded context.
    using DecoderFactory =
        std::function<std::shared_ptr<WhisperSampleDecoder>(std::shared_ptr<WhisperContext>)>;

    // Whose active model, shared context, downloaded models and models
    // folder are used.
    WhisperModelManager* modelManager = nullptr;
    // Where the decoding settings are read; required.
    std::shared_ptr<UserDefaultsStore> defaults{};
    // Times each decode's watchdog (the decoding time is the machine's).
    ContinuousClock* clock = nullptr;
    // Decodes with whisper.cpp through the context when empty.
    DecoderFactory makeDecoder{};
};

// Transcribes one audio file on this computer with whisper.cpp: the engine of
// the backend "Local (whisper.cpp)".
//
// Without a model identifier it decodes with the model manager's active
// model and its shared context (rescanning the models folder once when the
// model's file has gone); with one, with that catalogue model in a context
// of its own, released before the call ends. Short audio is decoded in one
// piece, audio longer than 270 s in 240 s windows, and a speech-aware
// reprocess profile decodes only the speech regions. A decode that comes out
// as a repeated loop is retried once, loops left in the text are pruned, and
// the text's quality report comes with the result.
//
// Start transcribe on the main thread, where the model manager lives: the
// task uses the manager there and waits on worker threads for reading,
// planning, analysis and decoding. The stop token cancels a running decode
// at whisper.cpp's next poll and ends the task with CancellationError. The
// engine keeps no state between calls and must outlive the tasks it returns.
class WhisperLocalEngine final : public ProfiledTranscriptionEngine {
public:
    using Environment = WhisperLocalEngineEnvironment;

    static constexpr char noActiveModelMessage[] =
        "No model selected. Download a model in the tray settings.";
    static constexpr char missingModelFileMessage[] =
        "The selected voice model file is missing. Re-download a model in Settings to continue "
        "local transcription.";
    static constexpr char notDownloadedSuffix[] = " is not downloaded yet.";
    static constexpr char emptyAudioMessage[] = "Audio file is empty";
    static constexpr char noSpeechMessage[] = "No speech detected";

    // False for a transcript of symbols alone (music notes, punctuation),
    // which the engine reports as no speech.
    static bool holdsSpokenWords(QStringView text);

    // Throws std::logic_error when the environment lacks a required service.
    WhisperLocalEngine(std::optional<QString> modelID, Environment environment);

    const std::optional<QString>& modelID() const { return modelID_; }

    using ProfiledTranscriptionEngine::transcribe;
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                std::stop_token stopToken) override;
    QCoro::Task<TranscriptionResult>
    transcribe(std::filesystem::path audioFile, std::optional<QString> language,
               std::optional<TranscriptionReprocessProfile> reprocessProfile,
               std::stop_token stopToken) override;
    // language is a code, or absent or "auto" for detection; initialPrompt
    // becomes whisper.cpp's initial prompt. The result's duration is the
    // seconds spent decoding.
    QCoro::Task<TranscriptionResult>
    transcribe(std::filesystem::path audioFile, std::optional<QString> language,
               std::optional<TranscriptionReprocessProfile> reprocessProfile,
               std::optional<QString> initialPrompt, std::stop_token stopToken);

    // The report of a pruned transcript. When loops were pruned: a review
    // recommendation naming how many repeats went, unless the final analysis
    // is worse than that. Otherwise the report of the decoded windows when it
    // is not good, else the final analysis.
    static TranscriptionQualityReport
    qualityReportAfterLoopPruning(const TranscriptionLoopPruningResult& pruningResult,
                                  const TranscriptionQualityReport& chunkQualityReport,
                                  const TranscriptionQualityReport& finalAnalysis);

private:
    // What decoding a file gave, and the seconds it took.
    struct DecodedFile {
        WhisperLocalTranscriptionPayload payload;
        double elapsedSeconds = 0.0;
    };

    QCoro::Task<TranscriptionResult>
    transcribeWithActiveModel(std::filesystem::path audioFile, std::optional<QString> language,
                              std::optional<TranscriptionReprocessProfile> reprocessProfile,
                              std::optional<QString> initialPrompt, std::stop_token stopToken);
    QCoro::Task<TranscriptionResult>
    transcribeWithExplicitModel(QString modelID, std::filesystem::path audioFile,
                                std::optional<QString> language,
                                std::optional<TranscriptionReprocessProfile> reprocessProfile,
                                std::optional<QString> initialPrompt, std::stop_token stopToken);
    // Reads the file and decodes it on the context; throws when nothing was
    // heard. Only the active-model path reports reading and timing.
    QCoro::Task<DecodedFile>
    decodeFile(std::shared_ptr<WhisperContext> context, std::filesystem::path audioFile,
               std::optional<QString> language,
               std::optional<TranscriptionReprocessProfile> reprocessProfile,
               std::optional<QString> initialPrompt, QString modelID, std::stop_token stopToken,
               bool logsProgress);

    WhisperModelManager& modelManager() const;

    std::optional<QString> modelID_;
    WhisperModelManager* modelManager_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    ContinuousClock* clock_;
    Environment::DecoderFactory makeDecoder_;
};

} // namespace velmora
