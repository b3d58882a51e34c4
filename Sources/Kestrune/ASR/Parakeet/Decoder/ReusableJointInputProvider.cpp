/*
 * Answers the joint model's requests for its inputs by name from two arrays fixed at construction;
 * any other name gets nullopt, and the names here must match those listed by featureNames.
 */
#include "ReusableJointInputProvider.h"

#include <utility>

namespace kestrune {

ReusableJointInputProvider::ReusableJointInputProvider(ml::MLMultiArray encoderStep,
                                                       ml::MLMultiArray decoderStep)
    : encoderStep_(std::move(encoderStep)), decoderStep_(std::move(decoderStep)) {}

std::set<std::string> ReusableJointInputProvider::featureNames() const {
    return {"encoder_step", "decoder_step"};
}

std::optional<ml::MLFeatureValue>
ReusableJointInputProvider::featureValue(std::string_view name) const {
    if (name == "encoder_step") {
        return ml::MLFeatureValue(encoderStep_);
    }
    if (name == "decoder_step") {
        return ml::MLFeatureValue(decoderStep_);
    }
    return std::nullopt;
}

} // namespace kestrune
