/*
 * Turns encoder frames into tokens by alternating two models: the joint model picks a token from
 * one encoder frame and the current prediction-network output, and each non-blank token is fed
 * back through the prediction network. The LSTM state and last token persist between decode()
 * calls, always as a matching set: the state is the one that goes in together with that token.
 * reset() restores the starting set for a new stream.
 */
#include "UnifiedRnntDecoder.h"

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <optional>
#include <string_view>
#include <utility>

namespace kestrune {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureValue;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

} // namespace

// config_ is declared before the states and lastToken_, so it is already initialised when they are
// built from it. Reordering the members in the class would break this.
UnifiedRnntDecoder::UnifiedRnntDecoder(ml::MLModel decoderModel, ml::MLModel jointDecisionModel,
                                       UnifiedConfig config)
    : decoderModel_(std::move(decoderModel))
    , jointDecisionModel_(std::move(jointDecisionModel))
    , config_(config)
    , hState_(zeroState(config_))
    , cState_(zeroState(config_))
    , lastToken_(static_cast<std::int32_t>(config_.blankIdx)) {}

// Both arrays are built before either member changes, so a failed allocation cannot leave one
// state new and the other old.
void UnifiedRnntDecoder::reset() {
    MLMultiArray h = zeroState(config_);
    MLMultiArray c = zeroState(config_);
    hState_ = std::move(h);
    cState_ = std::move(c);
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
}

std::vector<UnifiedRnntDecoder::Emission>
UnifiedRnntDecoder::decode(const MLMultiArray& encoded, std::int64_t frameBegin,
                           std::int64_t frameEnd, std::int64_t globalFrameOffset) {
    // Rebuilds the prediction-network output for the last token from the state that preceded it.
    // If the previous call ended on token 5 with input state S, this runs (5, S) again and gets
    // the output that call finished with.
    DecoderStep step = runDecoder(lastToken_, hState_, cState_);
    if (frameBegin >= frameEnd) {
        return {};
    }
    // Everything below works on locals; the state is stored only at the end,
    // so a failure leaves it as it was.
    MLMultiArray committedH = hState_;
    MLMultiArray committedC = cState_;
    std::int32_t token = lastToken_;
    std::vector<Emission> emissions;
    for (std::int64_t t = frameBegin; t < frameEnd; ++t) {
        // One frame's column serves every symbol tried at this frame; only the decoder side of the
        // joint input changes between tries.
        const MLMultiArray encoderStep = extractEncoderStep(encoded, t);
        // Several tokens may come from the same frame. The cap ends a frame on which the joint
        // never answers blank; with a limit of 10, the eleventh try moves to the next frame and
        // keeps the current decoder step.
        for (std::int64_t symbol = 0; symbol < config_.maxSymbolsPerFrame; ++symbol) {
            const MLDictionaryFeatureProvider input(
                {{"encoder_step", MLFeatureValue(encoderStep)},
                 {"decoder_step", MLFeatureValue(step.decoderOutput)}});
            const MLDictionaryFeatureProvider output = jointDecisionModel_.prediction(input);
            const std::optional<MLMultiArray> tokenId = output.multiArray("token_id");
            if (!tokenId || tokenId->count() < 1) {
                throw ASRError::processingFailed("Unified joint decision missing token_id");
            }
            const auto id = static_cast<std::int32_t>(tokenId->value(0));
            // A blank moves on to the next frame without touching the step, token or committed
            // state, so the prediction network runs only after a real token.
            if (id == config_.blankIdx) {
                break;
            }
            // The probability is optional, unlike the token: without it the emission is still
            // reported, with 0.
            const std::optional<MLMultiArray> tokenProb = output.multiArray("token_prob");
            const float prob = tokenProb && tokenProb->count() > 0
                                   ? static_cast<float>(tokenProb->value(0))
                                   : 0.0F;
            emissions.push_back({.token = id, .frame = globalFrameOffset + t, .prob = prob});
            // Commits the state that goes in with the new token, not the one that comes out after
            // it. This must happen before the next run replaces step; otherwise the following
            // decode() would feed the token into a state that already contains it.
            committedH = step.hOut;
            committedC = step.cOut;
            token = id;
            step = runDecoder(id, step.hOut, step.cOut);
        }
    }
    // Reached only when every model run succeeded. The three members change together, because a
    // token paired with another token's state would corrupt the next call's first step.
    hState_ = std::move(committedH);
    cState_ = std::move(committedC);
    lastToken_ = token;
    return emissions;
}

// One prediction-network step for a batch of one token, hence targets of shape [1, 1] and a target
// length of 1. It changes no member; the caller decides whether the returned state is kept.
UnifiedRnntDecoder::DecoderStep UnifiedRnntDecoder::runDecoder(std::int32_t token,
                                                               const MLMultiArray& h,
                                                               const MLMultiArray& c) const {
    MLMultiArray targets({1, 1}, MLMultiArrayDataType::int32);
    targets.setValue(0, token);
    MLMultiArray targetLength({1}, MLMultiArrayDataType::int32);
    targetLength.setValue(0, 1);
    const MLDictionaryFeatureProvider input({{"targets", MLFeatureValue(std::move(targets))},
                                             {"target_length", MLFeatureValue(targetLength)},
                                             {"h_in", MLFeatureValue(h)},
                                             {"c_in", MLFeatureValue(c)}});
    const MLDictionaryFeatureProvider output = decoderModel_.prediction(input);
    std::optional<MLMultiArray> decoderOutput = output.multiArray("decoder");
    std::optional<MLMultiArray> hOut = output.multiArray("h_out");
    std::optional<MLMultiArray> cOut = output.multiArray("c_out");
    if (!decoderOutput || !hOut || !cOut) {
        throw ASRError::processingFailed("Unified decoder failed");
    }
    return {std::move(*decoderOutput), std::move(*hOut), std::move(*cOut)};
}

// Shape is [layers, batch of 1, hidden], so 2 layers of 640 give [2, 1, 640].
MLMultiArray UnifiedRnntDecoder::zeroState(const UnifiedConfig& config) {
    MLMultiArray state({config.decoderLayers, 1, config.decoderHidden},
                       MLMultiArrayDataType::float32);
    state.reset(0);
    return state;
}

// Copies one time column of [1, D, T] into a new [1, D, 1] array. A frame outside T throws rather
// than reading a neighbouring row's values.
MLMultiArray UnifiedRnntDecoder::extractEncoderStep(const MLMultiArray& encoded,
                                                    std::int64_t timeIndex) {
    const std::vector<std::int64_t>& shape = encoded.shape();
    if (shape.size() != 3 || timeIndex < 0 || timeIndex >= shape[2]) {
        throw ASRError::processingFailed("Unified encoder frame " + std::to_string(timeIndex) +
                                         " is outside the encoder output");
    }
    const std::int64_t width = shape[1];
    const std::int64_t frames = shape[2];
    MLMultiArray step({1, width, 1}, MLMultiArrayDataType::float32);
    // The flat index counts in row-major order with time varying fastest: for T = 10 and timeIndex
    // = 3, the values come from 3, 13, 23 and so on.
    for (std::int64_t d = 0; d < width; ++d) {
        // value() walks the array's own strides, so padded layouts read right.
        step.setValue(d, encoded.value(d * frames + timeIndex));
    }
    return step;
}

} // namespace kestrune
