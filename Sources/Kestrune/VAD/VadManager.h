#pragma once

#include "Kestrune/ML/MLFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioPCMBuffer.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "VadConfig.h"
#include "VadResult.h"
#include "VadSegment.h"
#include "VadSegmentationConfig.h"
#include "VadState.h"
#include "VadStreamResult.h"
#include "VadStreamState.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// The package's voice-activity detector: one recurrent model that gives a
// speech probability for every 4096 samples (256 ms) of 16 kHz mono audio,
// and the speech regions and stream events built on those probabilities.
// The recurrent state belongs to the caller (VadState, VadStreamState), so
// one detector serves any number of streams. Its operations run one at a
// time under the detector's lock.
class VadManager {
public:
    static constexpr int sampleRate = 16000;
    static constexpr std::size_t chunkSize = 4096;

    // Downloads the model when missing and loads it from
    // $XDG_DATA_HOME/Kestrune/Models/silero-vad (or <modelDirectory>/Models/
    // silero-vad), with the hub's one repair of a cache that fails to load.
    // The hub's errors pass through; an answer without the model throws
    // VadError(modelLoadingFailed).
    explicit VadManager(VadConfig config, const DownloadProgressHandler& progressHandler = {});
    VadManager(VadConfig config, const std::filesystem::path& modelDirectory,
               const DownloadProgressHandler& progressHandler = {});
    // Around a model loaded elsewhere.
    VadManager(VadConfig config, ml::MLModel vadModel);

    VadManager(const VadManager&) = delete;
    VadManager& operator=(const VadManager&) = delete;

    bool isAvailable() const;
    const VadConfig& config() const { return config_; }
    const VadConfig& currentConfig() const { return config_; }

    // One chunk, brought to exactly 4096 samples (cut, or extended with
    // copies of its last sample; an empty chunk becomes zeros), with the
    // given state or the initial one. Throws VadError.
    VadResult processChunk(std::span<const float> chunk,
                           const std::optional<VadState>& inputState = std::nullopt);
    // One result per 4096 samples from sample 0, the last chunk possibly
    // shorter, the state carried from each chunk to the next.
    std::vector<VadResult> processAudioSamples(std::span<const float> samples);
    std::vector<VadResult> process(std::span<const float> samples);
    // The file decoded and converted to 16 kHz mono first; the converter's
    // errors pass through.
    std::vector<VadResult> process(const std::filesystem::path& audioFile);
    std::vector<VadResult> process(const AudioPCMBuffer& buffer);

    // Speech regions of a whole signal.
    std::vector<VadSegment> segmentSpeech(std::span<const float> samples,
                                          const VadSegmentationConfig& config);
    // Speech regions from the results of consecutive chunks from sample 0.
    std::vector<VadSegment> segmentSpeech(const std::vector<VadResult>& results,
                                          std::int64_t totalSamples,
                                          const VadSegmentationConfig& config) const;
    // The samples of each speech region of the signal.
    std::vector<std::vector<float>> segmentSpeechAudio(std::span<const float> samples,
                                                       const VadSegmentationConfig& config);

    // One chunk of a stream: at most one speechStart or speechEnd event.
    // With returnSeconds the event carries its time in seconds, rounded
    // half away from zero to `timeResolution` decimals.
    VadStreamResult processStreamingChunk(std::span<const float> chunk, const VadStreamState& state,
                                          const VadSegmentationConfig& config, bool returnSeconds,
                                          int timeResolution);
    static VadStreamState makeStreamState() { return VadStreamState::initial(); }

    // The output named exactly as a candidate (first candidate first) when
    // it is a multi-array; else, candidate by candidate, the first output
    // whose lower-cased name contains the lower-cased candidate, when that
    // one is a multi-array. Nothing otherwise.
    static std::optional<ml::MLMultiArray>
    featureValue(const ml::MLFeatureProvider& output,
                 std::initializer_list<std::string_view> matchingSubstrings);

private:
    struct ModelStep {
        float probability = 0.0f;
        std::vector<float> hiddenState;
        std::vector<float> cellState;
    };

    VadManager(VadConfig config, std::optional<ml::MLModel> vadModel);

    void initializeByLoading(const std::optional<std::filesystem::path>& baseDirectory,
                             const DownloadProgressHandler& progressHandler);
    static std::filesystem::path getDefaultBaseDirectory();
    void loadUnifiedModel(const std::optional<std::filesystem::path>& baseDirectory,
                          const DownloadProgressHandler& progressHandler);

    VadResult processChunkLocked(std::span<const float> chunk,
                                 const std::optional<VadState>& inputState);
    std::vector<VadResult> processAudioSamplesLocked(std::span<const float> samples);
    ModelStep processUnifiedModel(std::span<const float> chunk, const VadState& inputState,
                                  const ml::MLModel& model);
    ModelStep runModel(std::span<const float> chunk, const VadState& inputState,
                       const ml::MLModel& model);

    // (start, end) sample pairs, end exclusive, of the speech in the signal.
    static std::vector<std::pair<std::int64_t, std::int64_t>>
    detectSpeechSampleRanges(const std::vector<float>& probabilities,
                             std::int64_t audioLengthSamples, float threshold,
                             const VadSegmentationConfig& config);

    AppLogger logger_;
    const VadConfig config_;
    const AudioConverter audioConverter_;
    ml::ANEMemoryOptimizer memoryOptimizer_;
    std::optional<ml::MLModel> vadModel_;
    mutable std::mutex mutex_;
};

} // namespace kestrune
