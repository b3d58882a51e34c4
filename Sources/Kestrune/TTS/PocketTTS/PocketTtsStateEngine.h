#pragma once

#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/MLState.h"
#include "PocketTtsFp16Snapshot.h"
#include "PocketTtsStateError.h"
#include "PocketTtsStateModels.h"
#include "PocketTtsVoiceCacheSnapshot.h"

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

// Drives the stateful flow language model: owns its state (the key and
// value caches "k_cache<i>" and "v_cache<i>" of every layer, float16, 512
// positions of 1,024 channels each) and the cache position, fills the
// caches from conditioning rows, generates one latent frame per call, and
// saves and restores the whole state as half-precision snapshots.
// Operations are serialised; the model calls run on the caller's thread.
class PocketTtsStateEngine {
public:
    using Fp16Snapshot = PocketTtsFp16Snapshot;
    using StateError = PocketTtsStateError;

    // Elements of one cache tensor: 512 positions × 1,024 channels.
    static constexpr std::int64_t stateElementCount = 524'288;

    struct Frame {
        std::vector<float> latent;
        float eosLogit = 0;
    };

    // An engine over a new state made by `models.generate`, at position 0.
    PocketTtsStateEngine(PocketTtsStateModels models, int layers);
    // The same over a state of the caller's, in whatever layout its tensors
    // have.
    PocketTtsStateEngine(PocketTtsStateModels models, int layers, ml::MLState state);

    // Writes every layer's caches from the snapshot, then takes its
    // position. Throws PocketTTSError (processingFailed) before writing
    // anything when the snapshot holds fewer layers than the engine, and
    // StateError at the first tensor that cannot be written.
    void reset(const Fp16Snapshot& snapshot);
    // Zeros every cache, then sets the position to 0; throws as reset().
    void resetToZero();
    // Every layer's caches and the current position. Throws StateError at
    // the first tensor that cannot be read.
    Fp16Snapshot captureSnapshot() const;

    // Runs "prefill" over `tokenCount` rows of 1,024 values laid end to end,
    // in batches of at most 256, and advances the position by each batch's
    // reported new position (or its row count). Missing values are sent as
    // zeros; a count below 1 does nothing. The model's errors pass through.
    void prefill(std::span<const float> flatConditioning, std::int64_t tokenCount);
    // Runs "generate" once on the previous latent frame and the noise (32
    // values each; missing ones are zero) and advances the position by 1.
    // Throws StateError (missingOutput) when "latent_final" (32 values) or
    // "is_eos" is absent; the position then stays.
    Frame generateFrame(std::span<const float> sequence, std::span<const float> noise);

    // A stored voice cache converted into the state layout, without any
    // model call. Throws PocketTTSError (processingFailed) when its layer
    // count is not `layers`, it holds more than 512 positions, or a layer
    // holds the wrong number of values.
    static Fp16Snapshot fp16Snapshot(const PocketTtsVoiceCacheSnapshot& snapshot, int layers);

    // Whether strides (in elements) are the row-major ones of the shape.
    static bool isContiguous(const std::vector<std::int64_t>& shape,
                             const std::vector<std::int64_t>& strides);

    float position() const;
    int layers() const { return layers_; }

private:
    void writeStateBuffer(std::span<const std::uint16_t> values, const std::string& name);
    std::vector<std::uint16_t> readStateBuffer(const std::string& name) const;
    static void validateBuffer(const ml::MLMultiArray& array, const std::string& name,
                               std::int64_t expectedCount);
    static std::vector<float> readFloats(const ml::MLMultiArray& array, std::int64_t count);
    void requireLayers(std::size_t keyCount, std::size_t valueCount) const;

    mutable std::mutex mutex_;
    const PocketTtsStateModels models_;
    const int layers_;
    const ml::MLState state_;
    float position_ = 0;
};

} // namespace kestrune
