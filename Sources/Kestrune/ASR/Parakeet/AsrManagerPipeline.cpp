/*
 * Carries one window of samples through the models to a token hypothesis. Both
 * executeMLInferenceWithTimings overloads copy the samples into an array lent by the shared cache,
 * work out the frame count and call runPreparedWindow. That takes one snapshot of the loaded
 * models, runs the preprocessor and, when present, the encoder, checks their output and hands it
 * to decode, which picks the decoder by model version. The lent array must stay out until the
 * models have run, so a guard in the calling overload returns it when that call ends, also on an
 * exception.
 */
#include "AsrManager.h"
#include "Decoder/TdtDecoderV2.h"
#include "Decoder/TdtDecoderV3.h"
#include "Kestrune/ML/Memory/MLArrayCache.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace kestrune {
namespace {

using ml::MLFeatureValue;
using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

constexpr std::int64_t frameSamples = ASRConstants::samplesPerEncoderFrame;
constexpr std::int64_t windowSamples = ASRConstants::maxModelSamples;
constexpr const char* audioSignal = "audio_signal";
constexpr const char* audioLength = "audio_length";

// The window's sample array, lent by the shared cache and given back on
// every way out.
class LentSampleArray {
public:
    // An empty optional is accepted and means there is nothing to give back.
    explicit LentSampleArray(std::optional<MLMultiArray> array) : array_(std::move(array)) {}
    ~LentSampleArray() {
        if (array_) {
            ml::sharedMLArrayCache().returnArray(std::move(*array_));
        }
    }
    // A copy would return the same array to the cache twice, so copying is ruled out.
    LentSampleArray(const LentSampleArray&) = delete;
    LentSampleArray& operator=(const LentSampleArray&) = delete;

private:
    std::optional<MLMultiArray> array_;
};

// A missing feature and a feature that holds no array both come back as nothing, so callers have
// one case to test.
std::optional<MLMultiArray> multiArray(const ml::MLFeatureProvider& provider,
                                       std::string_view name) {
    const std::optional<MLFeatureValue> value = provider.featureValue(name);
    if (!value || value->multiArrayValue() == nullptr) {
        return std::nullopt;
    }
    return *value->multiArrayValue();
}

std::string joinedSortedNames(const ml::MLFeatureProvider& provider) {
    std::string joined;
    for (const std::string& name : provider.featureNames()) {
        // The separator goes in front of every name but the first: names a and b give "a, b", and
        // no names give an empty text.
        joined += (joined.empty() ? "" : ", ") + name;
    }
    return joined;
}

// The given frame count, else the frames covering the real samples.
std::int64_t decodedFrameCount(std::optional<std::int64_t> actualAudioFrames,
                               std::optional<std::int64_t> originalLength,
                               std::int64_t sampleCount) {
    // Rounding up keeps a partly filled last frame: one sample more than a whole frame gives 2
    // frames. The original length comes before the sample count so that padding is not counted as
    // speech.
    return actualAudioFrames.value_or(static_cast<std::int64_t>(
        std::ceil(double(originalLength.value_or(sampleCount)) / double(frameSamples))));
}

std::string_view versionName(AsrModelVersion version) {
    switch (version) {
    case AsrModelVersion::v2:
        return "v2";
    case AsrModelVersion::v3:
        return "v3";
    case AsrModelVersion::tdtCtc110m:
        return "tdtCtc110m";
    case AsrModelVersion::tdtJa:
        return "tdtJa";
    }
    // The switch has no default, so a compiler can warn about an unhandled version; this line
    // covers values outside the enumeration.
    return "unknown";
}

} // namespace

AsrManager::FrameAlignedAudio AsrManager::frameAlignedAudio(std::span<const float> samples,
                                                            bool allowAlignment) {
    const auto count = std::int64_t(samples.size());
    // Integer division rounds the count up to a multiple of frameSamples. For a frame of F
    // samples, F + 1 samples become 2F, while 0 and F stay as they are.
    const std::int64_t aligned = (count + frameSamples - 1) / frameSamples * frameSamples;
    FrameAlignedAudio result{{samples.begin(), samples.end()}, count};
    // Samples that already end on a frame boundary, and those whose padded length would pass the
    // window, keep their length, and frameAlignedLength then equals the plain count.
    if (allowAlignment && aligned > count && aligned <= windowSamples) {
        // Room for a whole window is reserved at once, so padding this vector further, up to the
        // window size, needs no second allocation.
        result.samples.reserve(std::size_t(windowSamples));
        result.samples.resize(std::size_t(aligned), 0.0F);
        result.frameAlignedLength = aligned;
    }
    return result;
}

ml::MLDictionaryFeatureProvider
AsrManager::preparePreprocessorInput(std::span<const float> samples,
                                     std::optional<std::int64_t> actualLength) const {
    const auto count = std::int64_t(samples.size());
    MLMultiArray signal =
        ml::sharedMLArrayCache().getArray({1, count}, MLMultiArrayDataType::float32);
    // An empty span may have a null pointer, which memcpy must not be given even for zero bytes.
    // The copy fills all of the [1, count] shape, so values left in a reused array do not remain.
    if (!samples.empty()) {
        std::memcpy(signal.dataPointer(), samples.data(), samples.size_bytes());
    }
    MLMultiArray length({1}, MLMultiArrayDataType::int32);
    // The length tells the model where real audio ends. For 100,000 samples padded to 240,000, the
    // signal has shape [1, 240000] and the length, when passed in, is 100000.
    length.setValue(0, double(actualLength.value_or(count)));
    return ml::MLDictionaryFeatureProvider({
        {audioSignal, MLFeatureValue(std::move(signal))},
        {audioLength, MLFeatureValue(std::move(length))},
    });
}

ml::MLDictionaryFeatureProvider
AsrManager::prepareEncoderInput(const ml::MLModel& encoder,
                                const ml::MLDictionaryFeatureProvider& preprocessorOutput,
                                const ml::MLFeatureProvider& originalInput) const {
    const std::vector<ml::MLFeatureDescription>& inputs = encoder.modelDescription().inputs;
    // When the preprocessor supplies every input the encoder declares, its output is passed on
    // unchanged. An encoder that declares no inputs also takes this path.
    const bool complete = std::ranges::all_of(inputs, [&](const ml::MLFeatureDescription& input) {
        return preprocessorOutput.featureValue(input.name).has_value();
    });
    if (complete) {
        return preprocessorOutput;
    }
    ml::MLFeatureDictionary values;
    for (const ml::MLFeatureDescription& input : inputs) {
        // The preprocessor's own value wins, and the original input only fills gaps. An encoder
        // that asks for "audio_length" when the preprocessor did not return it gets the length
        // built in preparePreprocessorInput.
        std::optional<MLFeatureValue> value = preprocessorOutput.featureValue(input.name);
        if (!value) {
            value = originalInput.featureValue(input.name);
        }
        if (!value) {
            // Both sets of names go into the message, because a mismatch between two model files
            // shows up here first.
            throw ASRError::processingFailed(
                "Missing required encoder input: " + input.name +
                ". Available inputs: " + joinedSortedNames(preprocessorOutput) +
                ", fallback inputs: " + joinedSortedNames(originalInput));
        }
        values.insert_or_assign(input.name, std::move(*value));
    }
    return ml::MLDictionaryFeatureProvider(std::move(values));
}

ASRConfig AsrManager::adaptedConfig(AsrModelVersion version) const {
    ASRConfig adapted = config_;
    // Every setting except the TDT part and the encoder width is carried over by hand, in the
    // constructor's order. A setting added to ASRConfig has to be added here too, or the adapted
    // configuration loses it.
    const auto rebuilt = [](const ASRConfig& from, TdtConfig tdt, std::int64_t hiddenSize) {
        return ASRConfig(from.sampleRate, std::move(tdt), hiddenSize, from.parallelChunkConcurrency,
                         from.streamingEnabled, from.streamingThreshold, from.melChunkContext,
                         from.dualDecodeArbitration);
    };
    if (adapted.tdtConfig.blankId != blankId(version)) {
        TdtConfig tdt = adapted.tdtConfig;
        tdt.blankId = blankId(version);
        adapted = rebuilt(adapted, std::move(tdt), adapted.encoderHiddenSize);
    }
    // This works on the result of the step above, so a version that differs in both blank id and
    // width gets both corrections. If neither differs, the configuration is returned as it was
    // given.
    if (adapted.encoderHiddenSize != encoderHiddenSize(version)) {
        adapted = rebuilt(adapted, adapted.tdtConfig, encoderHiddenSize(version));
    }
    return adapted;
}

TdtHypothesis AsrManager::decode(const LoadedState& state, const MLMultiArray& encoderOutput,
                                 std::int64_t encoderSequenceLength, std::int64_t actualAudioFrames,
                                 TdtDecoderState& decoderState, std::int64_t contextFrameAdjustment,
                                 bool isLastChunk, std::int64_t globalFrameOffset,
                                 std::optional<Language> language,
                                 std::optional<std::int64_t> emitTokensAfterGlobalFrame,
                                 std::optional<std::int64_t> initialTimeIndexOverride,
                                 const std::stop_token& stopToken) const {
    // The model set, decoder and joint network are dereferenced without a test from here on, so
    // the caller must have checked all three. runPreparedWindow does so just before the call.
    const AsrModelVersion version = state.asrModels->version();
    ASRConfig config = adaptedConfig(version);
    switch (version) {
    case AsrModelVersion::v3: {
        TdtDecoderV3 decoder(std::move(config));
        // The reference stays valid during decoding because the caller's snapshot shares ownership
        // of the token object, even if loadModels replaces it meanwhile.
        const TdtVocabulary& vocabulary = state.tokens->vocabulary();
        return decoder.decodeWithTimings(
            encoderOutput, encoderSequenceLength, actualAudioFrames, *state.decoderModel,
            *state.jointModel, decoderState, contextFrameAdjustment, isLastChunk, globalFrameOffset,
            language, &vocabulary, emitTokensAfterGlobalFrame, initialTimeIndexOverride, stopToken);
    }
    case AsrModelVersion::tdtJa: {
        if (language) {
            logger_.debug("Ignoring `language` hint for tdtJa: TokenLanguageFilter currently "
                          "supports Latin/Cyrillic only; Japanese output is always kept.");
        }
        // This version shares the V3 decoder but gets no language, vocabulary, emission limit or
        // start index, so the values the caller passed for the last two have no effect.
        TdtDecoderV3 decoder(std::move(config));
        return decoder.decodeWithTimings(
            encoderOutput, encoderSequenceLength, actualAudioFrames, *state.decoderModel,
            *state.jointModel, decoderState, contextFrameAdjustment, isLastChunk, globalFrameOffset,
            std::nullopt, nullptr, std::nullopt, std::nullopt, stopToken);
    }
    case AsrModelVersion::v2:
    case AsrModelVersion::tdtCtc110m:
        // Both versions leave the switch and share the V2 decoder below. The emission limit and
        // start index are not passed on there either.
        break;
    }
    if (language) {
        logger_.debug("Ignoring `language` hint: script filtering requires the v3 joint decoder; "
                      "loaded model is " +
                      std::string(versionName(version)) + ".");
    }
    TdtDecoderV2 decoder(std::move(config));
    return decoder.decodeWithTimings(encoderOutput, encoderSequenceLength, actualAudioFrames,
                                     *state.decoderModel, *state.jointModel, decoderState,
                                     contextFrameAdjustment, isLastChunk, globalFrameOffset,
                                     std::nullopt, nullptr, std::nullopt, std::nullopt, stopToken);
}

AsrManager::InferenceResult AsrManager::executeMLInferenceWithTimings(
    std::span<const float> samples, std::optional<std::int64_t> originalLength,
    std::optional<std::int64_t> actualAudioFrames, TdtDecoderState& decoderState,
    std::int64_t contextFrameAdjustment, bool isLastChunk, std::int64_t globalFrameOffset,
    std::optional<Language> language, std::optional<std::int64_t> emitTokensAfterGlobalFrame,
    std::optional<std::int64_t> initialTimeIndexOverride, const std::stop_token& stopToken) {
    const ml::MLDictionaryFeatureProvider input = preparePreprocessorInput(samples, originalLength);
    // The guard is set up before any model runs, so a stop or a failed prediction still gives the
    // array back.
    const LentSampleArray lent(multiArray(input, audioSignal));
    const std::int64_t frames =
        decodedFrameCount(actualAudioFrames, originalLength, std::int64_t(samples.size()));
    return runPreparedWindow(input, frames, decoderState, contextFrameAdjustment, isLastChunk,
                             globalFrameOffset, language, emitTokensAfterGlobalFrame,
                             initialTimeIndexOverride, stopToken);
}

AsrManager::InferenceResult AsrManager::executeMLInferenceWithTimings(
    std::vector<float>&& samples, std::optional<std::int64_t> originalLength,
    std::optional<std::int64_t> actualAudioFrames, TdtDecoderState& decoderState,
    std::int64_t contextFrameAdjustment, bool isLastChunk, std::int64_t globalFrameOffset,
    std::optional<Language> language, std::optional<std::int64_t> emitTokensAfterGlobalFrame,
    std::optional<std::int64_t> initialTimeIndexOverride, const std::stop_token& stopToken) {
    const ml::MLDictionaryFeatureProvider input = preparePreprocessorInput(samples, originalLength);
    const LentSampleArray lent(multiArray(input, audioSignal));
    // The count must be taken before the samples are released: afterwards size() is 0, and without
    // a given frame count or original length the result would be 0 frames.
    const std::int64_t frames =
        decodedFrameCount(actualAudioFrames, originalLength, std::int64_t(samples.size()));
    // The samples now live in the lent array; the caller's copy goes at once.
    std::vector<float>().swap(samples);
    return runPreparedWindow(input, frames, decoderState, contextFrameAdjustment, isLastChunk,
                             globalFrameOffset, language, emitTokensAfterGlobalFrame,
                             initialTimeIndexOverride, stopToken);
}

AsrManager::InferenceResult AsrManager::runPreparedWindow(
    const ml::MLDictionaryFeatureProvider& preprocessorInput, std::int64_t actualAudioFrames,
    TdtDecoderState& decoderState, std::int64_t contextFrameAdjustment, bool isLastChunk,
    std::int64_t globalFrameOffset, std::optional<Language> language,
    std::optional<std::int64_t> emitTokensAfterGlobalFrame,
    std::optional<std::int64_t> initialTimeIndexOverride, const std::stop_token& stopToken) {
    // All models and the vocabulary of this window come from one copy, so a loadModels on another
    // thread cannot mix two sets within a window.
    const LoadedState state = snapshot();
    if (!state.preprocessorModel) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    const ml::MLPredictionOptions options = predictionOptions();
    // A stop is looked for before each front-end model call, since a prediction already running is
    // not interrupted from here. The decoder receives the token to do its own checks.
    CancellationError::throwIfStopRequested(stopToken);
    // The variable first holds the preprocessor's output. With a separate encoder that output is
    // replaced below; without one it already has to contain the encoder features.
    ml::MLDictionaryFeatureProvider encoderOutput =
        state.preprocessorModel->prediction(preprocessorInput, options);
    if (state.encoderModel) {
        // The preprocessor's input is passed along as the fallback source for inputs that its
        // output lacks.
        const ml::MLDictionaryFeatureProvider encoderInput =
            prepareEncoderInput(*state.encoderModel, encoderOutput, preprocessorInput);
        CancellationError::throwIfStopRequested(stopToken);
        encoderOutput = state.encoderModel->prediction(encoderInput, options);
    }

    // Both paths meet here, so a fused front end and a separate encoder must use the same two
    // output names.
    const std::optional<MLMultiArray> encoded = multiArray(encoderOutput, "encoder");
    if (!encoded) {
        throw ASRError::processingFailed("Invalid encoder output");
    }
    const std::optional<MLMultiArray> encodedLength = multiArray(encoderOutput, "encoder_length");
    // An array without elements is refused as well, because the first element is read right after.
    if (!encodedLength || encodedLength->count() < 1) {
        throw ASRError::processingFailed("Invalid encoder output length");
    }
    const auto encoderSequenceLength = static_cast<std::int64_t>(encodedLength->value(0));

    // The front end can run without these three, but decode dereferences them, so a snapshot
    // lacking one ends here with notInitialized.
    if (!state.asrModels || !state.decoderModel || !state.jointModel) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    TdtHypothesis hypothesis =
        decode(state, *encoded, encoderSequenceLength, actualAudioFrames, decoderState,
               contextFrameAdjustment, isLastChunk, globalFrameOffset, language,
               emitTokensAfterGlobalFrame, initialTimeIndexOverride, stopToken);
    return {std::move(hypothesis), encoderSequenceLength};
}

} // namespace kestrune
