#pragma once

#include "Kestrune/ML/MLFeatureProvider.h"
#include "Kestrune/ML/MLMultiArray.h"

namespace kestrune {

// The joint network's two inputs, built once per decoding call over the
// arrays the decoder refills in place before every joint run, so no
// feature dictionary is made per step.
class ReusableJointInputProvider : public ml::MLFeatureProvider {
public:
    ReusableJointInputProvider(ml::MLMultiArray encoderStep, ml::MLMultiArray decoderStep);

    const ml::MLMultiArray& encoderStep() const { return encoderStep_; }
    const ml::MLMultiArray& decoderStep() const { return decoderStep_; }

    // {"encoder_step", "decoder_step"}.
    std::set<std::string> featureNames() const override;
    std::optional<ml::MLFeatureValue> featureValue(std::string_view name) const override;

private:
    ml::MLMultiArray encoderStep_;
    ml::MLMultiArray decoderStep_;
};

} // namespace kestrune
