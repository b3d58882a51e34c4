#pragma once

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/MLPredictionOptions.h"

#include <cstdint>
#include <future>
#include <optional>
#include <stop_token>
#include <vector>

namespace kestrune {

// Preprocesses and encodes the following chunk of the multilingual
// streaming recognizer on a thread of its own while the current chunk is
// decoded, so the next chunk can start decoding at once. It works only on
// what it was handed (models, caches, mel cache, reusable audio inputs) and
// never touches the recognizer.
//
// The destructor raises the task's stop and waits for it, so leaving a
// scope on an error drops the result and leaves no thread behind.
class NemotronStagedChunkEncoder {
public:
    // Present with any value, nothing is prepared ahead.
    static constexpr const char* disableVariable = "KESTRUNE_DISABLE_TRIPLE_STAGE";

    struct Inputs {
        std::vector<float> samples;
        ml::MLModel preprocessor;
        ml::MLModel encoder;
        std::optional<ml::MLMultiArray> cacheChannel;
        std::optional<ml::MLMultiArray> cacheTime;
        std::optional<ml::MLMultiArray> cacheLen;
        std::optional<ml::MLMultiArray> melCache;
        std::optional<ml::MLMultiArray> audioInputBuf;
        std::optional<ml::MLMultiArray> audioLenBuf;
        std::int32_t promptId = 0;
        std::int64_t totalMelFrames = 0;
        std::int64_t melFeatures = 0;
        std::int64_t preEncodeCache = 0;
        // The energy gate's threshold; 0 is off.
        float vadRmsThreshold = 0;
    };

    struct Result {
        ml::MLMultiArray encoded;
        std::optional<ml::MLMultiArray> encoderProj;
        ml::MLMultiArray cacheChannel;
        ml::MLMultiArray cacheTime;
        ml::MLMultiArray cacheLen;
        ml::MLMultiArray newMelCache;
    };

    // Starts the task, or declines at once (no thread) without a next chunk,
    // with the disabling variable present, without one of the three caches,
    // or for a chunk the energy gate would call low.
    explicit NemotronStagedChunkEncoder(std::optional<Inputs> inputs);
    ~NemotronStagedChunkEncoder();

    NemotronStagedChunkEncoder(const NemotronStagedChunkEncoder&) = delete;
    NemotronStagedChunkEncoder& operator=(const NemotronStagedChunkEncoder&) = delete;

    bool started() const { return future_.valid(); }

    // Waits for the task: its result, or nothing when it declined, was
    // stopped or an output was missing. Its errors (a model's, an array's,
    // the mel cache's) are thrown here. Call at most once.
    std::optional<Result> take();

    // Whether the task would run for these inputs.
    static bool accepts(const std::optional<Inputs>& inputs);

    // The task itself, on the calling thread; it checks `stop` before each
    // model run.
    static std::optional<Result> prepare(const Inputs& inputs, std::stop_token stop);

    // Runs the stateless encoder on a chunk's mel with the given caches and
    // prompt ("mel_length" is always totalMelFrames).
    static ml::MLDictionaryFeatureProvider
    runEncoder(const ml::MLModel& encoder, const ml::MLMultiArray& mel,
               const ml::MLMultiArray& cacheChannel, const ml::MLMultiArray& cacheTime,
               const ml::MLMultiArray& cacheLen, std::int32_t promptId, std::int64_t totalMelFrames,
               const ml::MLPredictionOptions& options);

private:
    std::stop_source stop_;
    std::future<std::optional<Result>> future_;
};

} // namespace kestrune
