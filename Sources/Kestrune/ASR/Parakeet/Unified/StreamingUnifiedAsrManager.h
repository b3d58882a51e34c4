#pragma once

#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrManagerBase.h"
#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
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
class StreamingUnifiedAsrManager final : public StreamingAsrManagerBase {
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
    // loadModels() downloads the repository when the encoder file of the
    // precision is missing. Loading a folder loads the preprocessor,
    // encoder, decoder and joint decision, then the vocabulary and a new
    // decoder. The first failure is passed on; models loaded before it stay.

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
    // The running transcript without leading or trailing spaces and tabs.
    std::string getPartialTranscript() const override;

    // The timings not handed out yet; each is handed out once.
    std::vector<TokenTiming> consumeTokenTimings();

    const UnifiedConfig& config() const { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const { return encoderPrecision_; }
    std::int64_t processedChunks() const;
    std::vector<std::int64_t> accumulatedTokenIds() const;

private:
    std::filesystem::path prepareModelFolder(const std::filesystem::path& root,
                                             const DownloadProgressHandler& progress) override;
    void loadModelsLocked(const std::filesystem::path& folder) override;
    void runWindows(bool isFinal);
    void processWindow(const UnifiedStreamingWindower::WindowPlan& plan);
    void recordEmissions(const std::vector<UnifiedRnntDecoder::Emission>& emissions);
    void trimSamples();
    void resetLocked() override;
    void releaseModelsLocked() override;

    const AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    const ModelLoader modelLoader_;

    // Touched only under processing_.
    UnifiedModelSet models_;
    UnifiedStreamingWindower windower_;
    std::unique_ptr<UnifiedRnntDecoder> rnntDecoder_;

    // What appendAudio() and the getters reach, behind stateMutex_.
    std::vector<float> samples_;
    std::int64_t samplesGlobalStart_ = 0;
    std::shared_ptr<const Tokenizer> tokenizer_;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::string transcriptCache_;
    std::vector<TokenTiming> pendingTokenTimings_;
    std::int64_t processedChunks_ = 0;
};

} // namespace kestrune
