#pragma once

#include "Kestrune/ASR/Parakeet/Chunking/ChunkProcessor.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingAsrManagerBase.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "UnifiedBatchLayout.h"
#include "UnifiedConfig.h"
#include "UnifiedEncoderPrecision.h"
#include "UnifiedModelSet.h"
#include "UnifiedRnntDecoder.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {

class Tokenizer;

// The Parakeet Unified 0.6B model as an offline recognizer behind the
// streaming contract: audio is only collected while it streams in; finish()
// cuts it into overlapping windows of just under 15 s, decodes each from a
// fresh decoder state and merges the windows' tokens into one text.
//
// Thread-safe as the StreamingAsrManager contract describes: loading,
// finishing and resetting are serialized by the processing mutex; the
// buffer and the getters sit behind a short lock of their own.
class UnifiedAsrManager final : public StreamingAsrManagerBase {
public:
    using ModelLoader = UnifiedModelSet::ModelLoader;

    // Nothing is loaded. Without a configuration the encoder runs on the
    // CPU and Neural Engine with low-precision accumulation allowed.
    UnifiedAsrManager(std::optional<ml::MLModelConfiguration> configuration, UnifiedConfig config,
                      UnifiedEncoderPrecision encoderPrecision, ModelLoader modelLoader = {});
    ~UnifiedAsrManager() override;

    UnifiedAsrManager(const UnifiedAsrManager&) = delete;
    UnifiedAsrManager& operator=(const UnifiedAsrManager&) = delete;

    // "Parakeet Unified 0.6B (offline 15s batch)".
    std::string displayName() const override;
    // loadModels() downloads the repository's offline variant when the
    // offline encoder file of the precision is missing.

    void appendAudio(const AudioPCMBuffer& buffer) override;
    void appendSamples(const std::vector<float>& samples);
    // Does nothing: recognition waits for finish().
    void processBufferedAudio() override;
    // Recognizes the buffered audio. On success the recognized samples
    // leave the buffer (audio appended meanwhile stays for the next
    // finish()); on failure the buffer is kept so finish() may be retried.
    std::string finish() override;
    // The result of the last successful finish(); "" before and after reset().
    std::string getPartialTranscript() const override;

    // The text of 16 kHz mono samples; touches neither the buffer nor the
    // last transcript. Throws ASRError(notInitialized) without a vocabulary.
    std::string transcribe(const std::vector<float>& samples);
    std::string transcribe(const AudioPCMBuffer& buffer);

    const UnifiedConfig& config() const { return config_; }
    UnifiedEncoderPrecision encoderPrecision() const { return encoderPrecision_; }
    const UnifiedBatchLayout& layout() const { return layout_; }

private:
    std::string transcribeLocked(const std::vector<float>& samples);
    std::vector<ChunkProcessor::TokenTuple> transcribeWindow(const std::vector<float>& samples,
                                                             std::int64_t chunkStart,
                                                             std::int64_t chunkEnd);
    std::filesystem::path prepareModelFolder(const std::filesystem::path& root,
                                             const DownloadProgressHandler& progress) override;
    void loadModelsLocked(const std::filesystem::path& folder) override;
    void resetLocked() override;
    void releaseModelsLocked() override;

    const AudioConverter audioConverter_;
    const UnifiedConfig config_;
    const UnifiedEncoderPrecision encoderPrecision_;
    const UnifiedBatchLayout layout_;
    const ModelLoader modelLoader_;

    // Touched only under processing_.
    UnifiedModelSet models_;
    std::unique_ptr<UnifiedRnntDecoder> rnntDecoder_;
    std::shared_ptr<const Tokenizer> tokenizer_;

    // Behind stateMutex_.
    std::vector<float> bufferedSamples_;
    std::string lastTranscript_;
};

} // namespace kestrune
