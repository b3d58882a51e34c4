#pragma once

#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Audio/AudioMelSpectrogram.h"
#include "LSEENDInput.h"
#include "LSEENDMetadata.h"
#include "LSEENDState.h"
#include "StreamingChunkQueue.h"

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// Turns a stream of audio into LS-EEND model steps: audio is converted to
// the model's rate and queued, whole audio chunks become base-10 log-mel
// frames normalised by a running mean, and whole chunks of frames with
// their context are copied into the one input object together with the
// decoder mask and the step's warm-up count. Every public operation holds
// the provider's lock for its whole duration.
class LSEENDFeatureProvider {
public:
    // Everything needed to undo later work: a deep copy of the model state,
    // both queues and the normalisation.
    struct Snapshot {
        LSEENDState state;
        StreamingChunkQueue melQueue;
        StreamingChunkQueue audioQueue;
        std::vector<float> cmnMean;
        std::int64_t cmnCount = 0;
        std::int64_t decoderMaskEnd = 0;
    };

    // A fresh provider, or one restored from the snapshot (whose state
    // arrays it takes over). Throws LSEENDError for an invalid
    // configuration and ANEMemoryError when memory cannot be had.
    LSEENDFeatureProvider(const LSEENDMetadata& metadata, std::optional<Snapshot> restoringFrom);

    LSEENDFeatureProvider(const LSEENDFeatureProvider&) = delete;
    LSEENDFeatureProvider& operator=(const LSEENDFeatureProvider&) = delete;

    const AudioConverter& converter() const { return converter_; }

    // Queues samples taken at sourceSampleRate (the model's rate when
    // absent); not-a-number and infinite samples are queued as silence.
    // With eagerPreprocessing also computes the features of every whole
    // audio chunk. Conversion errors pass through with nothing queued.
    void enqueueAudio(std::span<const float> samples, std::optional<double> sourceSampleRate,
                      bool eagerPreprocessing);
    // Reads and converts the file (before taking the lock), queues its
    // samples and computes features; returns the number queued. Read errors
    // pass through with nothing queued.
    std::int64_t enqueueAudioFile(const std::filesystem::path& path);
    // Appends the closing silence so the look-ahead of every queued sample
    // is filled and the unread audio ends on a whole chunk; with `flush`
    // also computes the features.
    void drainRightContextWithSilence(bool flush);
    // Fills the input object with the next step and returns it (valid until
    // the next call that fills or resets it); null when no chunk is ready.
    // Throws LSEENDError::invalidInputSize when the input's sizes disagree.
    LSEENDInput* emitNextChunk();
    std::int64_t readyChunks() const;

    Snapshot takeSnapshot() const;
    // Restores queues, normalisation and mask position; the model state
    // too unless keepingState.
    void rollback(Snapshot snapshot, bool keepingState);
    // Empties everything and zeroes the model state.
    void reset();

    // For tests and measurements: the queues and the normalisation.
    StreamingChunkQueue audioQueue() const;
    StreamingChunkQueue melQueue() const;
    std::vector<float> cmnMean() const;
    std::int64_t cmnCount() const;
    std::int64_t flushSampleCount() const { return flushSampleCount_; }

private:
    static StreamingChunkQueue makeAudioQueue(const LSEENDMetadata& metadata);
    static StreamingChunkQueue makeMelQueue(const LSEENDMetadata& metadata);
    static LSEENDInput makeInput(const LSEENDMetadata& metadata,
                                 std::optional<Snapshot>& restoringFrom);
    // With the lock held.
    void computeFeaturesLocked();
    void appendAudioLocked(std::span<const float> samples);

    AudioMelSpectrogram melSpectrogram_;
    AudioConverter converter_;
    LSEENDInput input_;
    StreamingChunkQueue melQueue_;
    StreamingChunkQueue audioQueue_;
    std::vector<float> cmnMean_;
    std::int64_t cmnCount_ = 0;
    std::int64_t decoderMaskEnd_ = 0;
    mutable std::mutex mutex_;
    const float log10Scale_;
    const std::vector<float> decoderMask_;
    const std::int64_t flushSampleCount_;
    const std::int64_t chunkFrames_;
    const std::int64_t nMels_;
    const std::int64_t nFFT_;
    const std::int64_t hopLength_;
    // Scratch reused from step to step.
    std::vector<float> sanitized_;
};

} // namespace kestrune
