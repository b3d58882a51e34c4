// One run of every loaded model on zero inputs before the first chunk.

#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "StreamingNemotronMultilingualAsrManager.h"

#include <exception>

namespace kestrune {
namespace {

using ml::MLDictionaryFeatureProvider;
using ml::MLFeatureDictionary;
using ml::MLFeatureValue;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

// Fixed sizes of the dummy inputs: one second of audio and the width of the
// decoder output the joints take.
constexpr std::int64_t warmupAudioSamples = 16000;
constexpr std::int64_t decoderOutputWidth = 640;

MLMultiArray zeros(std::vector<std::int64_t> shape) {
    MLMultiArray array(std::move(shape), MLMultiArrayDataType::float32);
    array.reset(0);
    return array;
}

MLMultiArray int32Value(std::vector<std::int64_t> shape, std::int64_t value) {
    MLMultiArray array(std::move(shape), MLMultiArrayDataType::int32);
    array.setValue(0, static_cast<double>(value));
    return array;
}

// Runs one warm-up step; whatever it throws is dropped, as a failed warm-up
// only means the first chunk pays for the model's first run.
template <typename Step>
void dropErrors(const Step& step) {
    try {
        step();
    } catch (const std::exception&) {
    }
}

struct DecoderSideInputs {
    MLMultiArray token;
    MLMultiArray tokenLength;
    MLMultiArray encoderStep;
};

} // namespace

void StreamingNemotronMultilingualAsrManager::warmupModels() {
    std::optional<ml::MLModel> preprocessor;
    std::optional<ml::MLModel> encoder;
    StreamState state;
    {
        const std::lock_guard lock(stateMutex_);
        preprocessor = models_.preprocessor;
        encoder = models_.encoder;
        state = stream_;
    }
    if (!preprocessor || !encoder || !state.cacheChannel || !state.cacheTime || !state.cacheLen ||
        !state.hState || !state.cState) {
        return;
    }

    dropErrors([&] {
        const MLDictionaryFeatureProvider inputs(MLFeatureDictionary{
            {"audio", MLFeatureValue(zeros({1, warmupAudioSamples}))},
            {"audio_length", MLFeatureValue(int32Value({1}, warmupAudioSamples))},
        });
        preprocessor->prediction(inputs);
    });

    dropErrors([&] {
        NemotronMultilingualStreamingConfig geometry;
        std::int32_t promptId = 0;
        {
            const std::lock_guard lock(stateMutex_);
            geometry = config_;
            promptId = currentPromptId_;
        }
        const MLDictionaryFeatureProvider inputs(MLFeatureDictionary{
            {"mel", MLFeatureValue(zeros({1, geometry.melFeatures, geometry.totalMelFrames}))},
            {"mel_length", MLFeatureValue(int32Value({1}, geometry.totalMelFrames))},
            {"cache_channel", MLFeatureValue(*state.cacheChannel)},
            {"cache_time", MLFeatureValue(*state.cacheTime)},
            {"cache_len", MLFeatureValue(*state.cacheLen)},
            {"prompt_id", MLFeatureValue(int32Value({1}, promptId))},
        });
        encoder->prediction(inputs);
    });

    std::optional<DecoderSideInputs> step;
    try {
        const NemotronMultilingualStreamingConfig geometry = config();
        step = DecoderSideInputs{int32Value({1, 1}, geometry.blankIdx), int32Value({1}, 1),
                                 zeros({1, geometry.encoderDim, 1})};
    } catch (const std::exception&) {
        return;
    }

    const Models loaded = models();
    const auto fusedInputs = [&] {
        return MLDictionaryFeatureProvider(MLFeatureDictionary{
            {"token", MLFeatureValue(step->token)},
            {"token_length", MLFeatureValue(step->tokenLength)},
            {"h_in", MLFeatureValue(*state.hState)},
            {"c_in", MLFeatureValue(*state.cState)},
            {"encoder", MLFeatureValue(step->encoderStep)},
        });
    };
    if (loaded.decoderJointArgmax) {
        dropErrors([&] { loaded.decoderJointArgmax->prediction(fusedInputs()); });
    } else if (loaded.decoderJoint) {
        dropErrors([&] { loaded.decoderJoint->prediction(fusedInputs()); });
    } else if (loaded.decoder && loaded.joint) {
        dropErrors([&] {
            const MLDictionaryFeatureProvider inputs(MLFeatureDictionary{
                {"token", MLFeatureValue(step->token)},
                {"token_length", MLFeatureValue(step->tokenLength)},
                {"h_in", MLFeatureValue(*state.hState)},
                {"c_in", MLFeatureValue(*state.cState)},
            });
            loaded.decoder->prediction(inputs);
        });
        dropErrors([&] {
            const MLDictionaryFeatureProvider inputs(MLFeatureDictionary{
                {"encoder", MLFeatureValue(step->encoderStep)},
                {"decoder", MLFeatureValue(zeros({1, decoderOutputWidth, 1}))},
            });
            loaded.joint->prediction(inputs);
        });
    }

    dropErrors([&] {
        std::optional<ml::MLModel> batchedJoint;
        std::int64_t width = 0;
        std::optional<ml::MLPredictionOptions> options;
        {
            const std::lock_guard lock(stateMutex_);
            batchedJoint = models_.jointNoEncProjBatched;
            width = models_.jointNoEncProjBatchedK;
            options = predictionOptions_.jointNoEncProjBatched;
        }
        if (!batchedJoint) {
            return;
        }
        const MLDictionaryFeatureProvider inputs(MLFeatureDictionary{
            {"encoder_proj", MLFeatureValue(zeros({1, width, decoderOutputWidth}))},
            {"decoder", MLFeatureValue(zeros({1, decoderOutputWidth, 1}))},
        });
        batchedJoint->prediction(inputs, options.value_or(ml::MLPredictionOptions{}));
    });

    logger_.info("Model warm-up complete");
}

} // namespace kestrune
