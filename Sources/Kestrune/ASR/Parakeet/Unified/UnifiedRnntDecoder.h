#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "UnifiedConfig.h"

#include <cstdint>
#include <vector>

namespace kestrune {

// Greedy RNN-T decoding over an LSTM prediction network and a joint
// network that makes the token decision in one step. The state is carried
// from one decode() to the next, so a frame range decoded in one call or
// split over consecutive calls gives the same emissions.
//
// Only the state before the last emitted token is stored; every decode()
// recomputes that token's decoder output with one prediction-network run.
// Not thread-safe: owned by one recognizer.
class UnifiedRnntDecoder {
public:
    struct Emission {
        std::int64_t token = 0;
        // Global encoder-frame index.
        std::int64_t frame = 0;
        // The joint's probability of the token; 0 when it gives none.
        float prob = 0;

        friend bool operator==(const Emission&, const Emission&) = default;
    };

    // Zero states and the blank as the last token.
    UnifiedRnntDecoder(ml::MLModel decoderModel, ml::MLModel jointDecisionModel,
                       UnifiedConfig config);

    // New zero states and the blank as the last token.
    void reset();

    // Decodes the frames [frameBegin, frameEnd) of the encoder output
    // ([1, D, T], read through its strides) and reports each emission at
    // globalFrameOffset + local frame. A missing "token_id" or prediction-
    // network output throws ASRError(processingFailed); model errors pass
    // through. On any failure the state stays as it was before the call.
    std::vector<Emission> decode(const ml::MLMultiArray& encoded, std::int64_t frameBegin,
                                 std::int64_t frameEnd, std::int64_t globalFrameOffset);

    const UnifiedConfig& config() const { return config_; }
    std::int32_t lastToken() const { return lastToken_; }
    const ml::MLMultiArray& hState() const { return hState_; }
    const ml::MLMultiArray& cState() const { return cState_; }

private:
    struct DecoderStep {
        ml::MLMultiArray decoderOutput;
        ml::MLMultiArray hOut;
        ml::MLMultiArray cOut;
    };

    DecoderStep runDecoder(std::int32_t token, const ml::MLMultiArray& h,
                           const ml::MLMultiArray& c) const;
    static ml::MLMultiArray zeroState(const UnifiedConfig& config);
    static ml::MLMultiArray extractEncoderStep(const ml::MLMultiArray& encoded,
                                               std::int64_t timeIndex);

    ml::MLModel decoderModel_;
    ml::MLModel jointDecisionModel_;
    UnifiedConfig config_;
    ml::MLMultiArray hState_;
    ml::MLMultiArray cState_;
    std::int32_t lastToken_;
};

} // namespace kestrune
