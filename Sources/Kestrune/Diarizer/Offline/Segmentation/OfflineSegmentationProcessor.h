#pragma once

#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizerConfig.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationChunk.h"
#include "Kestrune/Diarizer/Offline/Core/SegmentationOutput.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/Shared/Audio/AudioSampleSource.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Logging/Signposter.h"
#include "SegmentationChunkContinuation.h"

#include <array>
#include <functional>
#include <memory>
#include <stop_token>
#include <vector>

namespace kestrune {

class SegmentationStatistics;

// The offline diarizer's first stage: cuts a recording into overlapping
// windows, runs the powerset segmentation model on batches of up to 32 of
// them and decodes each frame's class scores into normalised
// log-probabilities and 0/1 weights of three local speakers. Each decoded
// window goes to the chunk handler at once, so a consumer can work on it
// while later windows are segmented.
//
// The model's inputs come from the processor's buffer pool, which hands the
// same array to every batch of one size: one processor serves one call at a
// time.
class OfflineSegmentationProcessor {
public:
    static constexpr std::int64_t maxBatchSize = 32;
    static constexpr std::int64_t speakerCount = 3;

    // Called once per decoded window, in window order, until it answers stop.
    using ChunkHandler = std::function<SegmentationChunkContinuation(const SegmentationChunk&)>;

    // What the returned output keeps of every window. The chunk handler
    // always gets the whole window; a caller that reads only the speaker
    // weights afterwards saves the log-probabilities' memory, the larger
    // part of an hour's output.
    enum class RetainedScores {
        logProbabilitiesAndWeights,
        weightsOnly,
    };

    // With a new, empty buffer pool.
    explicit OfflineSegmentationProcessor(
        RetainedScores retained = RetainedScores::logProbabilitiesAndWeights);
    explicit OfflineSegmentationProcessor(
        std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer,
        RetainedScores retained = RetainedScores::logProbabilitiesAndWeights);

    // Segments the whole source, read as mono samples at the configured
    // rate. The output's logProbs stay empty when only weights are retained. Throws
    // OfflineDiarizationError (noSpeechDetected for an empty source, processingFailed for an output
    // it cannot decode), CancellationError when a stop is requested (looked for after the warm-up,
    // before every prediction and after every decoded batch), and the source's, the buffer pool's
    // and the model's errors unchanged.
    SegmentationOutput process(const AudioSampleSource& audioSource,
                               const ml::MLModel& segmentationModel,
                               const OfflineDiarizerConfig& config,
                               const ChunkHandler& chunkHandler = {},
                               const std::stop_token& stopToken = {}) const;

    // Class index to the local speakers active in it.
    static const std::array<std::vector<int>, 8>& powerset();

    // Reports a failed write of the profiling line; category
    // "OfflineSegmentation".
    static const AppLogger& profilingLogger();

    const std::shared_ptr<ml::ANEMemoryOptimizer>& memoryOptimizer() const {
        return memoryOptimizer_;
    }

private:
    void warmUp(const ml::MLModel& model, std::int64_t chunkSize) const;

    AppLogger logger_;
    Signposter signposter_;
    std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer_;
    RetainedScores retained_;
};

} // namespace kestrune
