#pragma once

#include "EncoderFrameView.h"
#include "Kestrune/ML/MLFeatureProvider.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/MLPredictionOptions.h"
#include "Kestrune/ML/MLPreparedPrediction.h"
#include "ReusableJointInputProvider.h"
#include "TdtJointDecision.h"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kestrune {

// The decoder's runs of the prediction and joint networks and the checks
// of what they return. The options are reconfigured before every run, so a
// value belongs to one decoding call at a time. Every failure of its own is
// ASRError(processingFailed); model errors pass through unchanged.
class TdtModelInference {
public:
    ml::MLPredictionOptions predictionOptions;

    // Copies the prediction network's "decoder" output, rank 3 with batch 1,
    // one time step and 640 values on either axis (axis 2 when both are
    // 640), into `destination` ([1, 640, 1] float32), or into a new aligned
    // array when none is given, and returns that array.
    static ml::MLMultiArray
    normalizeDecoderProjection(const ml::MLMultiArray& projection,
                               const std::optional<ml::MLMultiArray>& destination = std::nullopt);

    // Copies encoder frame `timeIndex` to `encoderDestPtr` (one value every
    // `encoderDestStride`), runs the joint network on `inputProvider` with
    // the three scalar outputs written into the given [1, 1, 1] backings, and
    // reads them; the top-K outputs too when `needsTopK`.
    TdtJointDecision runJointPrepared(const EncoderFrameView& encoderFrames, std::int64_t timeIndex,
                                      const ml::MLMultiArray& preparedDecoderStep,
                                      const ml::MLModel& model, const ml::MLMultiArray& encoderStep,
                                      float* encoderDestPtr, std::int64_t encoderDestStride,
                                      const ReusableJointInputProvider& inputProvider,
                                      const ml::MLMultiArray& tokenIdBacking,
                                      const ml::MLMultiArray& tokenProbBacking,
                                      const ml::MLMultiArray& durationBacking, bool needsTopK);

    // The same for a joint prediction prepared once per decoding call over
    // the encoder and decoder step arrays, with the three scalar outputs
    // backed: copies the frame, runs it and reads its outputs into
    // `decision`, whose top-K lists keep their storage from run to run.
    static void runJointPrepared(const EncoderFrameView& encoderFrames, std::int64_t timeIndex,
                                 float* encoderDestPtr, std::int64_t encoderDestStride,
                                 ml::MLPreparedPrediction& joint, bool needsTopK,
                                 TdtJointDecision& decision);

    // Points the options' output backings at these arrays, reusing the
    // map's entries when the names are already there.
    void setOutputBackings(
        std::initializer_list<std::pair<std::string_view, ml::MLMultiArray>> backings);

    // Reads the three scalars (and, when asked, the top-K pair) of a joint
    // network output.
    static TdtJointDecision readJointDecision(const ml::MLFeatureProvider& output, bool needsTopK);
    static void readJointDecision(const ml::MLPreparedPrediction& output, bool needsTopK,
                                  TdtJointDecision& decision);

    // The key's multi-array as a list, or nothing when there is none. Throws
    // when it has another element type ("Expected Int32 for <key>, got <code>").
    static std::optional<std::vector<int>> extractInt32Array(const ml::MLFeatureProvider& provider,
                                                             std::string_view key);
    static std::optional<std::vector<float>>
    extractFloat32Array(const ml::MLFeatureProvider& provider, std::string_view key);
};

} // namespace kestrune
