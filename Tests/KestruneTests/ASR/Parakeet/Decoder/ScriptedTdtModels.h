#pragma once

// The joint network's interface for the TDT decoder's tests, which run it
// as a scripted in-process model.

#include "Kestrune/ML/MLModel.h"
#include "Support/ScriptedTorchModel.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kestrune::test {

// The joint network's interface, with top-K outputs of K entries when K > 0.
inline ml::MLModelDescription
jointDescription(std::int64_t encoderHiddenSize, std::int64_t topK,
                 ml::MLMultiArrayDataType idType = ml::MLMultiArrayDataType::int32) {
    using ml::MLMultiArrayDataType;
    ml::MLModelDescription description{
        {feature("encoder_step", MLMultiArrayDataType::float32, {1, encoderHiddenSize, 1}),
         feature("decoder_step", MLMultiArrayDataType::float32, {1, 640, 1})},
        {feature("token_id", MLMultiArrayDataType::int32, {1, 1, 1}),
         feature("token_prob", MLMultiArrayDataType::float32, {1, 1, 1}),
         feature("duration", MLMultiArrayDataType::int32, {1, 1, 1})},
        {}};
    if (topK > 0) {
        description.outputs.push_back(feature("top_k_ids", idType, {topK}));
        description.outputs.push_back(
            feature("top_k_logits", MLMultiArrayDataType::float32, {topK}));
    }
    return description;
}

} // namespace kestrune::test
