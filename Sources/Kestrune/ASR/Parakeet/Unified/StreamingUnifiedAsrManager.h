#pragma once

#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrManager.h"
#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Concurrency/ProcessingMutex.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "UnifiedConfig.h"
#include "UnifiedEncoderPrecision.h"
#include "UnifiedModelSet.h"
#include "UnifiedRnntDecoder.h"
#include "UnifiedStreamingWindower.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class Tokenizer;

// Live English recognition with the Parakeet Unified 0.6B model. The
// encoder keeps no state: every call sees a window of past context, new
// frames and look-ahead frames; only the new frames are decoded, the
// look-ahead by the next window, so the text trails the audio by
// config().latencyMs(). The RNN-T decoder state runs across windows.
//
// Thread-safe as the StreamingAsrManager contract describes: loading and
// processing are serialized by the processing mutex; appendAudio() and the
// getters only take a short lock of their own, so the partial callback may
// call them.
class StreamingUnifiedAsrManager final : public StreamingAsrManager {
public:
    // Loads one model folder ("*.mlmodelc") with a configuration.
    using ModelLoader = UnifiedModelSet::ModelLoader;

    // Nothing is loaded. Without a configuration the encoder runs on the
    // CPU and Neural Engine with low-precision accumulation allowed. The
    // loader defaults to MLModel::load.
    StreamingUnifiedAsrManager(std::optional<ml::MLModelConfiguration> configuration,
                               UnifiedConfig config, UnifiedEncoderPrecision encoderPrecision,
                               ModelLoader modelLoader = {});
    ~StreamingUnifiedAsrManager() override;

    StreamingUnifiedAsrManager(const StreamingUnifiedAsrManager&) = delete;
    StreamingUnifiedAsrManager& operator=(const StreamingUnifiedAsrManager&) = delete;

    // "Parakeet Unified 0.6B (<latencyMs>ms)".
    std::string displayName() const override;
    void loadModels() override;
    // Downloads the repository into `directory` (default: the package's
    // models folder) when the encoder file of the precision is missing,
    // then loads the folder. A given configuration replaces the stored one.
    void loadModels(const std::optional<std::filesystem::path>& directory,
                    const std::optional<ml::MLModelConfiguration>& configuration,
                    const DownloadProgressHandler& progressHandler);
    // Loads the preprocessor, encoder, decoder and joint decision, then
    // the vocabulary and a new decoder. The first failure is passed on;
    // models loaded before it stay.
    void loadModelsFrom(const std::filesystem::path& folder);

    void appendAudio(const AudioPCMBuffer& buffer) override;
    // Appends samples already at 16 kHz mono.
    void appendSamples(const std::vector<float>& samples);
    // Throws ASRError(notInitialized) without the four models. Runs every
    // window the buffered audio allows.
    void processBufferedAudio() override;
    // Runs the remaining windows and a final one that decodes up to the
    // last frame; returns the transcript. Afterwards audio is held but not
    // processed until reset().
    std::string finish() override;
    void reset() override;
    void cleanup() noexcept override;
    void setPartialTranscriptCallback(PartialTranscriptCallback callback) override;
    // The running transcript without leading or trailing spaces and tabs.
    std::string getPartialTranscript() const override;

    // The timings not handed out yet; each is handed out once.
    std::vector<TokenTiming> consumeTokenTimings();

    const UnifiedConfig& config() const { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const { return encoderPrecision_; }
    ml::MLModelConfiguration mlConfiguration() const;
    void setMlConfiguration(ml::MLModelConfiguration configuration);
    std::int64_t processedChunks() const;
    std::vector<std::int64_t> accumulatedTokenIds() const;

private:
    void loadModelsLocked(const std::filesystem::path& folder);
    void runWindows(bool isFinal);
    void processWindow(const UnifiedStreamingWindower::WindowPlan& plan);
    void recordEmissions(const std::vector<UnifiedRnntDecoder::Emission>& emissions);
    void trimSamples();
    void resetLocked();

    const AppLogger logger_;
    const AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    const ModelLoader modelLoader_;

    ProcessingMutex processing_;
    // Touched only under processing_.
    UnifiedModelSet models_;
    UnifiedStreamingWindower windower_;
    std::unique_ptr<UnifiedRnntDecoder> rnntDecoder_;

    // What appendAudio() and the getters reach, behind a short lock.
    mutable std::mutex stateMutex_;
    std::vector<float> samples_;
    std::int64_t samplesGlobalStart_ = 0;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::string transcriptCache_;
    std::vector<TokenTiming> pendingTokenTimings_;
    PartialTranscriptCallback partialCallback_;
    std::int64_t processedChunks_ = 0;
    ml::MLModelConfiguration mlConfiguration_;
};

} // namespace kestrune
