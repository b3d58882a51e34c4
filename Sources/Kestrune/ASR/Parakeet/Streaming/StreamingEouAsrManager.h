#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/MLPreparedPrediction.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"
#include "PendingSampleBuffer.h"
#include "RnntDecoder.h"
#include "StreamingAsrEouProvider.h"
#include "StreamingAsrManagerBase.h"
#include "StreamingAsrRawTokenProvider.h"
#include "StreamingAsrTokenTimestampProvider.h"
#include "StreamingChunkSize.h"
#include "Tokenizer.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

// The streaming recognizer of the Parakeet EOU 120M models: a cache-aware
// streaming encoder and a transducer decoder whose vocabulary holds an
// end-of-utterance symbol. Besides the growing transcript with per-token
// times it reports the end of an utterance once the model has kept
// predicting it for eouDebounceMs() of stream.
//
// Thread safety as the streaming contract describes: loading, processing,
// finishing, resetting and cleaning up run one at a time behind the
// processing mutex; appendAudio() only touches the pending samples; the
// getters read a snapshot behind a short lock of their own. The callbacks
// run on the processing thread, inside the processing call.
class StreamingEouAsrManager final : public StreamingAsrManagerBase,
                                     public StreamingAsrEouProvider,
                                     public StreamingAsrRawTokenProvider,
                                     public StreamingAsrTokenTimestampProvider {
public:
    using TextCallback = std::function<void(const std::string& transcript)>;

    // Loads nothing; logs the chunk size and the debounce.
    explicit StreamingEouAsrManager(ml::MLModelConfiguration configuration = {},
                                    StreamingChunkSize chunkSize = StreamingChunkSize::ms160,
                                    std::int64_t eouDebounceMs = 1280, bool debugFeatures = false);
    StreamingEouAsrManager(const StreamingEouAsrManager&) = delete;
    StreamingEouAsrManager& operator=(const StreamingEouAsrManager&) = delete;

    // "Parakeet EOU 120M (<durationMs>ms)".
    std::string displayName() const override;

    StreamingChunkSize chunkSize() const { return chunkSize_; }
    // Whether an end of utterance was confirmed since the last reset.
    bool eouDetected() const;
    bool debugFeatures() const { return debugFeatures_; }
    // A new debounce applies from the next chunk.
    std::int64_t eouDebounceMs() const;
    void setEouDebounceMs(std::int64_t milliseconds);
    // mlConfiguration() under its own name; a new configuration applies
    // from the next load.
    ml::MLModelConfiguration configuration() const { return mlConfiguration(); }
    void setConfiguration(const ml::MLModelConfiguration& configuration) {
        setMlConfiguration(configuration);
    }

    // $XDG_DATA_HOME/Kestrune/Models/parakeet-eou-streaming (XDG's default
    // below $HOME when the variable is unset or relative); nothing when
    // neither gives a data folder.
    static std::optional<std::filesystem::path> defaultBaseFolder();

    // loadModels(to, configuration, progress) loads <base>/<the chunk
    // size's repository folder>, downloading the repository into the base
    // folder first when a required file is missing. The base is `to`, else
    // defaultBaseFolder(); with neither, throws ASRError(modelLoadFailed).
    //
    // loadModelsFrom() (or loadModelsFromFolder()) loads an existing model
    // folder. With KESTR_EOU_FUSED exactly "1" and
    // the fused file present, the fused network decodes. Models loaded
    // before a failure stay; the decoder and the caches are replaced only
    // when everything loaded. Pending samples are dropped; tokens, counters
    // and the end-of-utterance state stay.
    void loadModelsFromFolder(const std::filesystem::path& folder) { loadModelsFrom(folder); }

    // Makes the engine ready with models loaded elsewhere, as
    // loadModelsFromFolder() does with the ones it loads.
    void useModels(ml::MLModel streamingEncoder, ml::MLModel decoder, ml::MLModel joint,
                   Tokenizer tokenizer, std::optional<ml::MLModel> fusedModel = std::nullopt);

    void appendAudio(const AudioPCMBuffer& buffer) override;
    // appendAudio(), then the chunk loop. Always returns the empty text.
    std::string process(const AudioPCMBuffer& audioBuffer);
    void processBufferedAudio() override;
    // Pads the pending samples to one chunk and processes that chunk (any
    // samples beyond it are dropped), then returns the transcript and
    // clears the token lists. Caches, counters and the end-of-utterance
    // state carry on.
    std::string finish() override;
    // Appends trunc(seconds × 16000) zero samples; processes nothing.
    // Throws ASRError(invalidAudioData), appending nothing, for a negative,
    // infinite, not-a-number or unrepresentably large duration.
    void injectSilence(double seconds);

    void setPartialCallback(TextCallback callback);
    void setEouCallback(TextCallback callback);

    std::string getPartialTranscript() const override;
    std::vector<std::int64_t> getTokenTimestampsMs() const override;
    std::vector<std::string> getRawTokenStrings() const override;
    std::vector<std::int64_t> getEouTimestampsMs() const override;

    // The samples waiting for the next chunk.
    std::size_t pendingSampleCount() const { return audioBuffer_.count(); }

    // Writes {"mel_features": [...], "count": n} as pretty-printed JSON,
    // replacing the file. Features are collected only with debugFeatures().
    void saveDebugFeatures(const std::filesystem::path& file);

private:
    // The encoder run prepared once for the engine's arrays; rebuilt when
    // the caches are replaced.
    struct EncoderRun {
        ml::MLMultiArray audioSignal;
        ml::MLMultiArray audioLength;
        ml::MLPreparedPrediction prediction;
    };

    // What one chunk asks of the callbacks, decided under the state lock.
    struct ChunkNotifications {
        std::optional<std::string> partialText;
        std::optional<std::string> eouText;
        TextCallback partialCallback;
        TextCallback eouCallback;
    };

    std::filesystem::path
    modelsRoot(const std::optional<std::filesystem::path>& directory) const override;
    std::filesystem::path prepareModelFolder(const std::filesystem::path& root,
                                             const DownloadProgressHandler& progress) override;
    void loadModelsLocked(const std::filesystem::path& folder) override;
    // Creates the decoder and fresh caches once every model is in place.
    void completeLoading(std::optional<ml::MLModel> fusedModel);
    void processChunkAndDecode(const std::vector<float>& chunk);
    EncoderRun& encoderRun(std::int64_t frames);
    void resetModelStates();
    void resetLocked() override;
    void releaseModelsLocked() override;
    std::string_view cleanupFailurePrefix() const override { return "Cleanup failed: "; }
    ChunkNotifications recordChunk(const RnntDecoder::DecodeResult& result);
    void trackEndOfUtterance(const RnntDecoder::DecodeResult& result, ChunkNotifications& notes);

    static std::vector<std::int64_t>
    computeTokenTimestampsMs(std::int64_t baseFrame, const std::vector<std::int64_t>& tokenFrames,
                             std::int64_t frameDurationMs);

    const StreamingChunkSize chunkSize_;
    const bool debugFeatures_;
    const AudioConverter audioConverter_;

    PendingSampleBuffer audioBuffer_;

    // Touched only while holding processing_.
    std::optional<ml::MLModel> streamingEncoder_;
    std::optional<ml::MLModel> decoder_;
    std::optional<ml::MLModel> joint_;
    std::optional<RnntDecoder> rnntDecoder_;
    AudioMelSpectrogram melProcessor_;
    std::vector<float> debugFeatureBuffer_;
    std::optional<ml::MLMultiArray> preCache_;
    std::optional<ml::MLMultiArray> cacheLastChannel_;
    std::optional<ml::MLMultiArray> cacheLastTime_;
    std::optional<ml::MLMultiArray> cacheLastChannelLen_;
    std::optional<EncoderRun> encoderRun_;

    // Read by the getters from any thread; guarded by stateMutex_.
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::int64_t processedChunks_ = 0;
    std::int64_t totalSamplesProcessed_ = 0;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<std::int64_t> accumulatedTokenTimestampsMs_;
    std::vector<std::string> accumulatedRawTokenStrings_;
    std::vector<std::int64_t> accumulatedEouTimestampsMs_;
    bool eouDetected_ = false;
    std::optional<std::int64_t> eouFirstDetectedAt_;
    std::int64_t eouDebounceMs_;
    TextCallback eouCallback_;
};

} // namespace kestrune
