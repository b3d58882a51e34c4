#pragma once

#include "Kestrune/ASR/ASRConfig.h"
#include "Kestrune/ASR/ASRResult.h"
#include "Kestrune/ASR/Parakeet/AsrModels.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtDecoderState.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtHypothesis.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtVocabulary.h"
#include "Kestrune/ASR/Parakeet/TokenPostProcessor.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLPredictionOptions.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"
#include "Kestrune/Shared/Concurrency/Channel.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/ProgressEmitter.h"
#include "Kestrune/Shared/Text/Language.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stop_token>
#include <vector>

namespace kestrune {

// The Parakeet TDT batch recognizer: holds one loaded model set and turns
// samples, PCM buffers and audio files of any length into an ASRResult. Up to
// one model window (15 s) is decoded in one pass; longer audio goes to the
// chunk processor, whose workers are managers sharing this one's model set.
//
// Thread-safe. The model set, models, vocabulary and prediction options sit
// behind a short lock that is never held across a model call, so several
// transcriptions on one manager may run at once, each with its own samples
// and decoder state. Every transcription takes a stop token; a stop ends it
// with CancellationError. Work started in the background (prewarming and
// clearing the shared array cache, opening the first progress session) is
// joined by the destructor.
class AsrManager {
public:
    // Called with fractions of a long transcription, from the calling thread.
    using ProgressHandler = std::function<void(double)>;

    // What one window's decoding gives back.
    struct InferenceResult {
        TdtHypothesis hypothesis;
        // Valid encoder frames, as the encoder reported them.
        std::int64_t encoderSequenceLength = 0;
    };

    struct FrameAlignedAudio {
        std::vector<float> samples;
        std::int64_t frameAlignedLength = 0;

        friend bool operator==(const FrameAlignedAudio&, const FrameAlignedAudio&) = default;
    };

    // Starts prewarming the shared array cache with the window shapes and
    // opening a progress session, without waiting for either.
    explicit AsrManager(ASRConfig config = ASRConfig::defaults(),
                        std::optional<AsrModels> models = std::nullopt);
    ~AsrManager();
    AsrManager(const AsrManager&) = delete;
    AsrManager& operator=(const AsrManager&) = delete;

    // A manager with the same configuration and model set that starts no
    // background work, as a decoding worker of the chunk processor; nothing
    // when no model set is loaded.
    std::unique_ptr<AsrManager> makeWorkerClone() const;

    const ASRConfig& config() const { return config_; }
    const AppLogger& logger() const { return logger_; }

    // Replaces the model set, its models and its vocabulary.
    void loadModels(const AsrModels& models);
    // Drops the model set and its models (the vocabulary stays) and starts
    // clearing the shared array cache.
    void cleanup();
    // Starts clearing the shared array cache and returns at once.
    void reset();

    // Whether a transcription can run: front end, decoder and joint network
    // present, and an encoder unless the set's front end is fused.
    bool isAvailable() const;
    // LSTM layers of the prediction network: 1 for tdtCtc110m, else 2.
    int decoderLayerCount() const;
    std::optional<AsrModels> asrModels() const;
    std::optional<AsrModelVersion> modelVersion() const;
    // The token texts of the model set last loaded (empty before the first).
    TdtVocabulary vocabulary() const;
    // Text, timings and confidence over the current vocabulary.
    std::shared_ptr<const TokenPostProcessor> tokenPostProcessor() const;
    // Options with no output backings, made on first use and kept.
    ml::MLPredictionOptions predictionOptions();

    // The open progress session's stream, or a new session's, which starts
    // with 0.0. A transcription of more than one window ends it with 1.0 or
    // with the transcription's error.
    Channel<double> transcriptionProgressStream();

    // Reads the file whole into memory at 16 kHz, or, when its estimated
    // length exceeds the streaming threshold, takes the disk-backed path.
    // A file whose sample rate is unknown fails with
    // ASRError(fileAccessFailed); errors of opening and converting the file
    // pass through unchanged.
    ASRResult transcribe(const std::filesystem::path& audioFile, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt,
                         const std::stop_token& stopToken = {});
    // Samples at the configured rate.
    ASRResult transcribe(std::vector<float> samples, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt,
                         const std::stop_token& stopToken = {});
    // Converted to 16 kHz mono first; a conversion error passes through.
    ASRResult transcribe(const AudioPCMBuffer& buffer, TdtDecoderState& decoderState,
                         std::optional<Language> language = std::nullopt,
                         const std::stop_token& stopToken = {});
    // Converts the file into a memory-mapped temporary sample file and
    // decodes it chunk by chunk; the temporary file is removed on every way
    // out. The decoder state is neither read nor changed.
    ASRResult transcribeDiskBacked(const std::filesystem::path& audioFile,
                                   TdtDecoderState& decoderState,
                                   std::optional<Language> language = std::nullopt,
                                   const std::stop_token& stopToken = {});

    // The in-memory core: ASRError(notInitialized) without a usable model
    // set (checked first), ASRError(invalidAudioData) below 0.3 s; one
    // padded window up to 240,000 samples, starting from and updating the
    // decoder state; the chunk processor above that.
    ASRResult transcribeWithState(std::vector<float> samples, TdtDecoderState& decoderState,
                                  std::optional<Language> language = std::nullopt,
                                  const std::stop_token& stopToken = {});

    // The result of decoded tokens: text, timings and confidence over the
    // current vocabulary (the confidence of a blank text is the lowest).
    ASRResult assembleResult(std::span<const std::int64_t> tokenIds,
                             std::span<const std::int64_t> timestamps,
                             std::span<const float> confidences,
                             std::span<const std::int64_t> durations, double duration,
                             double processingTime) const;

    // Runs one window through the front end (preprocessor, then encoder
    // unless fused) and the TDT decoder of the loaded version. The window's
    // sample array is lent by the shared array cache and given back on
    // every way out.
    InferenceResult executeMLInferenceWithTimings(
        std::span<const float> samples, std::optional<std::int64_t> originalLength,
        std::optional<std::int64_t> actualAudioFrames, TdtDecoderState& decoderState,
        std::int64_t contextFrameAdjustment, bool isLastChunk, std::int64_t globalFrameOffset,
        std::optional<Language> language, std::optional<std::int64_t> emitTokensAfterGlobalFrame,
        std::optional<std::int64_t> initialTimeIndexOverride,
        const std::stop_token& stopToken = {});

    // The same, for a caller that hands its samples over: they are released
    // as soon as they are in the lent array, before the models run.
    InferenceResult executeMLInferenceWithTimings(
        std::vector<float>&& samples, std::optional<std::int64_t> originalLength,
        std::optional<std::int64_t> actualAudioFrames, TdtDecoderState& decoderState,
        std::int64_t contextFrameAdjustment, bool isLastChunk, std::int64_t globalFrameOffset,
        std::optional<Language> language, std::optional<std::int64_t> emitTokensAfterGlobalFrame,
        std::optional<std::int64_t> initialTimeIndexOverride,
        const std::stop_token& stopToken = {});

    // "audio_signal" ([1, N] float32, lent by the shared array cache; the
    // caller gives it back) and "audio_length" ([1] int32: actualLength, or N).
    ml::MLDictionaryFeatureProvider
    preparePreprocessorInput(std::span<const float> samples,
                             std::optional<std::int64_t> actualLength) const;

    // The samples padded with zeros to the next whole encoder frame when
    // allowed and the result still fits one window; else unchanged.
    static FrameAlignedAudio frameAlignedAudio(std::span<const float> samples, bool allowAlignment);

private:
    struct WorkerTag {};
    AsrManager(ASRConfig config, std::optional<AsrModels> models, WorkerTag);

    // Everything a model call needs, taken under the lock in one go.
    struct LoadedState {
        std::optional<AsrModels> asrModels;
        std::optional<ml::MLModel> preprocessorModel;
        std::optional<ml::MLModel> encoderModel;
        std::optional<ml::MLModel> decoderModel;
        std::optional<ml::MLModel> jointModel;
        std::shared_ptr<const TokenPostProcessor> tokens;
    };

    LoadedState snapshot() const;
    void storeModels(const AsrModels& models);
    static bool isAvailable(const LoadedState& state);
    // Fractions go to this manager's emitter while it exists.
    ProgressHandler progressHandler() const;
    void startBackgroundTask(std::function<void()> task);

    // Runs `transcription`; when it covers more than one window, a progress
    // session is kept open around it and closed with its outcome.
    ASRResult withProgressSession(std::int64_t sampleCount,
                                  const std::function<ASRResult()>& transcription);
    ASRResult transcribeOneWindow(std::vector<float> samples, TdtDecoderState& decoderState,
                                  std::optional<Language> language,
                                  std::chrono::steady_clock::time_point startTime,
                                  const std::stop_token& stopToken);
    // Everything after the preprocessor input: the front end, the encoder
    // output checks and the decoder.
    InferenceResult runPreparedWindow(const ml::MLDictionaryFeatureProvider& preprocessorInput,
                                      std::int64_t actualAudioFrames, TdtDecoderState& decoderState,
                                      std::int64_t contextFrameAdjustment, bool isLastChunk,
                                      std::int64_t globalFrameOffset,
                                      std::optional<Language> language,
                                      std::optional<std::int64_t> emitTokensAfterGlobalFrame,
                                      std::optional<std::int64_t> initialTimeIndexOverride,
                                      const std::stop_token& stopToken);
    ml::MLDictionaryFeatureProvider
    prepareEncoderInput(const ml::MLModel& encoder,
                        const ml::MLDictionaryFeatureProvider& preprocessorOutput,
                        const ml::MLFeatureProvider& originalInput) const;
    TdtHypothesis decode(const LoadedState& state, const ml::MLMultiArray& encoderOutput,
                         std::int64_t encoderSequenceLength, std::int64_t actualAudioFrames,
                         TdtDecoderState& decoderState, std::int64_t contextFrameAdjustment,
                         bool isLastChunk, std::int64_t globalFrameOffset,
                         std::optional<Language> language,
                         std::optional<std::int64_t> emitTokensAfterGlobalFrame,
                         std::optional<std::int64_t> initialTimeIndexOverride,
                         const std::stop_token& stopToken) const;
    // The configuration with the blank id and encoder width of the version.
    ASRConfig adaptedConfig(AsrModelVersion version) const;

    const AppLogger logger_;
    const ASRConfig config_;
    const AudioConverter audioConverter_;
    const std::shared_ptr<ProgressEmitter> progressEmitter_;

    mutable std::mutex stateMutex_;
    LoadedState state_;
    std::optional<ml::MLPredictionOptions> predictionOptions_;

    std::mutex backgroundMutex_;
    std::vector<std::future<void>> backgroundTasks_;
};

} // namespace kestrune
