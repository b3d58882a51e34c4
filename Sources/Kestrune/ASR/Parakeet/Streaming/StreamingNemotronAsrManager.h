#pragma once

#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkSize.h"
#include "Kestrune/ASR/Parakeet/Streaming/NemotronStreamingConfig.h"
#include "Kestrune/ASR/Parakeet/Streaming/PendingSampleBuffer.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrManagerBase.h"
#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

class Tokenizer;

// Live English recognition with the Nemotron 0.6B cache-aware streaming
// transducer, in fixed chunks of 2240, 1120 or 560 ms. Incoming audio is
// converted to 16 kHz mono and cut into chunks of config().chunkSamples()
// samples that do not overlap; the encoder's caches and the last mel frames
// of each chunk carry the context to the next one. Each chunk is decoded
// greedily with the prediction and joint networks, or with one fused model
// when the model folder has it.
//
// Thread-safe as the StreamingAsrManager contract describes: loading and
// processing are serialized by the processing mutex, appendAudio() only
// takes the pending samples' own lock, and the getters take a short lock of
// their own, so the partial callback may call them.
class StreamingNemotronAsrManager final : public StreamingAsrManagerBase {
public:
    // Loads one model folder ("*.mlmodelc") with a configuration.
    using ModelLoader = std::function<ml::MLModel(const std::filesystem::path& folder,
                                                  const ml::MLModelConfiguration& configuration)>;

    struct TimedTranscript {
        std::string text;
        std::vector<TokenTiming> timings;
    };

    // Nothing is loaded. Without a configuration the models run on the CPU
    // and Neural Engine with low-precision accumulation allowed; without a
    // chunk size the 2240 ms repository is used. The loader defaults to
    // MLModel::load.
    explicit StreamingNemotronAsrManager(
        std::optional<ml::MLModelConfiguration> configuration = std::nullopt,
        std::optional<NemotronChunkSize> requestedChunkSize = std::nullopt,
        ModelLoader modelLoader = {});
    ~StreamingNemotronAsrManager() override;

    StreamingNemotronAsrManager(const StreamingNemotronAsrManager&) = delete;
    StreamingNemotronAsrManager& operator=(const StreamingNemotronAsrManager&) = delete;

    // "Nemotron 0.6B (<chunkMs>ms)" of the current config.
    std::string displayName() const override;
    void appendAudio(const AudioPCMBuffer& buffer) override;
    // Throws ASRError(notInitialized) without the four models. A chunk
    // leaves the pending samples only after it succeeded; a failing chunk
    // ends the call with its error and stays pending.
    void processBufferedAudio() override;
    // Pads the pending samples with zeros to one chunk and processes that one
    // chunk (samples beyond it are dropped), then hands out the text and
    // moves the timings to the last-finish timings. The stream state (caches,
    // prediction-network state, frame origin) continues until reset(). On a
    // failure the padded samples stay pending and nothing is handed out.
    std::string finish() override;
    // reset() never throws for a failed state rebuild: that is logged.
    std::string getPartialTranscript() const override;

    // loadModels() downloads the repository of the requested chunk size
    // when its folder lacks "encoder/encoder_int8.mlmodelc". Loading a
    // folder loads "metadata.json" (optional), the preprocessor, encoder,
    // decoder and joint, the optional fused "decoder_joint", the
    // vocabulary, then a fresh stream state. The first failure is passed
    // on; models loaded before it stay.

    // appendAudio() and processBufferedAudio() after the model check (which
    // comes before anything is appended); always returns "".
    std::string process(const AudioPCMBuffer& buffer);
    TimedTranscript finishWithTokenTimings();
    // The timings of the unfinished utterance.
    std::vector<TokenTiming> getTokenTimings() const;
    void setPartialCallback(PartialTranscriptCallback callback);

    // The chunk size whose repository loadModels() uses; nothing means 2240 ms.
    std::optional<NemotronChunkSize> requestedChunkSize() const { return requestedChunkSize_; }
    NemotronStreamingConfig config() const;
    void setConfig(NemotronStreamingConfig config);

    std::size_t bufferedSampleCount() const { return pending_.count(); }
    std::int64_t processedChunks() const;
    // Encoder frames processed since the last reset(): the time origin of
    // the next chunk.
    std::int64_t absoluteFrameBase() const;

private:
    // The models and the stream state, touched only under processing_.
    struct Models {
        std::optional<ml::MLModel> preprocessor;
        std::optional<ml::MLModel> encoder;
        std::optional<ml::MLModel> decoder;
        std::optional<ml::MLModel> joint;
        std::optional<ml::MLModel> decoderJoint;
    };
    struct StreamState {
        std::optional<ml::MLMultiArray> cacheChannel;
        std::optional<ml::MLMultiArray> cacheTime;
        std::optional<ml::MLMultiArray> cacheLen;
        std::optional<ml::MLMultiArray> melCache;
        std::optional<ml::MLMultiArray> hState;
        std::optional<ml::MLMultiArray> cState;
        std::int32_t lastToken = 1024;
    };

    std::filesystem::path prepareModelFolder(const std::filesystem::path& root,
                                             const DownloadProgressHandler& progress) override;
    void loadModelsLocked(const std::filesystem::path& folder) override;
    void requireRecognitionModels() const;
    void processPendingChunks();
    void processChunk(std::span<const float> samples);
    void resetStates();
    void resetLocked() override;
    void releaseModelsLocked() override;
    std::int64_t chunkSamples() const;

    const AudioConverter audioConverter_;
    const std::optional<NemotronChunkSize> requestedChunkSize_;
    const ModelLoader modelLoader_;

    PendingSampleBuffer pending_;
    Models models_;
    StreamState stream_;

    // What the getters read, behind stateMutex_.
    NemotronStreamingConfig config_;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    std::int64_t absoluteFrameBase_ = 0;
    std::int64_t processedChunks_ = 0;
};

} // namespace kestrune
