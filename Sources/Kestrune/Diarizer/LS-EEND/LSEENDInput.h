#pragma once

#include "Kestrune/ML/MLFeatureProvider.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/MLPredictionOptions.h"
#include "LSEENDMetadata.h"
#include "LSEENDState.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace kestrune {

// The inputs of one LS-EEND step: the feature chunk, the decoder mask and
// the model state, served to the model by name. Its prediction options back
// "probs" with outputProbs and every state output with the state array it
// came from, so a prediction updates the state in place.
class LSEENDInput final : public ml::MLFeatureProvider {
public:
    static constexpr const char* featuresName = "features";
    static constexpr const char* validMaskName = "valid_mask";
    static constexpr const char* probsName = "probs";

    // Without a state, a fresh zeroed one; without an array for the
    // probabilities, a new aligned [1, chunkSize, maxSpeakers] one. Throws
    // LSEENDError for an invalid configuration and ANEMemoryError when
    // memory cannot be had.
    LSEENDInput(const LSEENDMetadata& metadata, std::optional<LSEENDState> state,
                std::optional<ml::MLMultiArray> outputProbs = std::nullopt);

    const LSEENDState& state() const { return state_; }
    // Replaces the state and re-points the output backings at its arrays.
    void setState(LSEENDState state);
    // Changes the state in place, then re-points the backings.
    void modifyState(const std::function<void(LSEENDState&)>& change);
    // Fills the six state arrays with zeros.
    void resetState();

    const ml::MLMultiArray& melFeatures() const { return melFeatures_; }
    const ml::MLMultiArray& decoderMask() const { return decoderMask_; }
    const ml::MLMultiArray& outputProbs() const { return outputProbs_; }
    const ml::MLPredictionOptions& predictionOptions() const { return predictionOptions_; }

    std::int64_t warmupFrames() const { return warmupFrames_; }
    void setWarmupFrames(std::int64_t frames) { warmupFrames_ = frames; }

    // Copies the mask, then the features, each after checking its length
    // (LSEENDError::invalidInputSize); the warm-up count is the given one,
    // or the number of zero mask entries.
    void loadInputs(std::span<const float> melFeatures, std::span<const float> decoderMask,
                    std::optional<std::int64_t> warmupFrames);
    // The same checks and copies, one buffer at a time.
    void loadDecoderMask(std::span<const float> decoderMask);
    void loadMelFeatures(std::span<const float> melFeatures);

    std::set<std::string> featureNames() const override;
    std::optional<ml::MLFeatureValue> featureValue(std::string_view name) const override;

private:
    void pointBackings();

    LSEENDState state_;
    ml::MLMultiArray melFeatures_;
    ml::MLMultiArray decoderMask_;
    ml::MLMultiArray outputProbs_;
    ml::MLPredictionOptions predictionOptions_;
    std::int64_t warmupFrames_ = 0;
};

} // namespace kestrune
