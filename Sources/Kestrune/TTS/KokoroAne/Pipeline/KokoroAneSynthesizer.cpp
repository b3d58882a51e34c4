/*
 * Turns token ids and a voice style into audio samples by running seven models in a fixed order.
 * Tokens go through albert and postAlbert, whose durations set the number of acoustic frames;
 * alignment, prosody, noise and vocoder build on these, and tail yields the samples. Between
 * stages, outputs are copied into arrays of the precision the next model takes, and a requested
 * stop is checked. The class keeps no state: models come from the store, and intermediate arrays
 * live only within the call. Model failures and missing outputs become errors that name the stage.
 */
#include "KokoroAneSynthesizer.h"

#include "Kestrune/ML/MLFeatureValue.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Text/FloatText.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneConstants.h"
#include "Kestrune/TTS/KokoroAne/KokoroAneError.h"
#include "KokoroAneArrays.h"
#include "KokoroAneModelStore.h"

#include <chrono>
#include <cmath>
#include <exception>
#include <limits>

namespace kestrune {

namespace {

// The array shapes {1, 128} in synthesize and the error text below repeat this number, so they
// have to change together with it.
constexpr std::size_t styleLength = 128;

void requireStyleLength(const std::vector<float>& style, const std::string& name) {
    if (style.size() != styleLength) {
        throw KokoroAneError::invalidVoicePack(name + " must be length 128, got " +
                                               std::to_string(style.size()));
    }
}

} // namespace

// For example, 2.5 becomes 3, while 0.3 rounds to 0 and -4.2 to -4, and both are raised to 1. The
// result has one entry per input value in the same order; an empty input gives an empty result.
std::vector<std::int32_t>
KokoroAneSynthesizer::roundedDurations(const std::vector<float>& durations) {
    std::vector<std::int32_t> frames;
    frames.reserve(durations.size());
    for (const float duration : durations) {
        // std::round rounds halves away from zero.
        const double rounded = std::round(static_cast<double>(duration));
        // Has to precede the cast, because converting NaN or an out-of-range value to an integer
        // is undefined behaviour. Double holds both 32-bit limits exactly, so 2147483648 is
        // rejected while 2147483647 would pass.
        if (!std::isfinite(rounded) ||
            rounded > static_cast<double>(std::numeric_limits<std::int32_t>::max()) ||
            rounded < static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
            throw KokoroAneError::unexpectedOutputShape(
                std::string(toRawValue(KokoroAneStage::postAlbert)),
                "finite 'duration' values within 32 bits", FloatText::shortest(duration));
        }
        // The floor of one frame keeps a token from vanishing from the alignment when its
        // predicted duration rounds to zero or below.
        frames.push_back(std::max<std::int32_t>(1, static_cast<std::int32_t>(rounded)));
    }
    return frames;
}

KokoroAneSynthesisResult KokoroAneSynthesizer::synthesize(const std::vector<std::int32_t>& inputIds,
                                                          const std::vector<float>& styleS,
                                                          const std::vector<float>& styleTimbre,
                                                          float speed,
                                                          const KokoroAneModelStore& store,
                                                          const std::stop_token& stopToken) {
    using KokoroAneArrays::float16Array;
    using KokoroAneArrays::float32Array;
    using KokoroAneArrays::int32Array;
    using KokoroAneArrays::readFloats;

    requireStyleLength(styleS, "style_s");
    requireStyleLength(styleTimbre, "style_timbre");
    CancellationError::throwIfStopRequested(stopToken);

    const auto tokenCount = static_cast<std::int64_t>(inputIds.size());
    // The arrays are exactly as long as the utterance, with no padding, so the mask is all ones:
    // five ids give ids and mask of shape {1, 5}.
    const std::vector<std::int32_t> ones(inputIds.size(), 1);
    const ml::MLMultiArray ids = int32Array({1, tokenCount}, inputIds);
    const ml::MLMultiArray mask = int32Array({1, tokenCount}, ones);
    const ml::MLMultiArray style16 = float16Array({1, 128}, styleS);
    const ml::MLMultiArray timbre32 = float32Array({1, 128}, styleTimbre);
    // The timbre is needed in two precisions: noise takes the single-precision array, vocoder this
    // half-precision one.
    const ml::MLMultiArray timbre16 = float16Array({1, 128}, styleTimbre);
    const std::vector<float> speedValue{speed};
    const ml::MLMultiArray speed16 = float16Array({1}, speedValue);
    KokoroAneStageTimings timings;

    using enum KokoroAneStage;
    // Each model is looked up just before its stage runs, so a stage absent from the store is
    // reported only when the sequence reaches it.
    const ml::MLDictionaryFeatureProvider albertOut =
        predict(albert, store.model(albert), {{"input_ids", ids}, {"attention_mask", mask}},
                timings.albert);
    const ml::MLMultiArray bertDur = rebuild16(albertOut, "bert_dur", albert);
    CancellationError::throwIfStopRequested(stopToken);

    const ml::MLDictionaryFeatureProvider postOut = predict(postAlbert, store.model(postAlbert),
                                                            {{"bert_dur", bertDur},
                                                             {"input_ids", ids},
                                                             {"style_s", style16},
                                                             {"speed", speed16},
                                                             {"attention_mask", mask}},
                                                            timings.postAlbert);
    // Durations of 1.4, 0.2 and 3.5 become 1, 1 and 4, which makes 6 frames in total. Any unusable
    // value ends the synthesis here, before alignment.
    const std::vector<std::int32_t> durations =
        roundedDurations(readFloats(outputArray(postOut, "duration", postAlbert)));
    // Summed in 64 bits because single durations may be as large as 2147483647, and two of those
    // already overflow a 32-bit total.
    std::int64_t totalFrames = 0;
    for (const std::int32_t frames : durations) {
        totalFrames += frames;
    }
    // Tested before alignment, so an overlong utterance costs only the first two stages. A total
    // equal to the cap is accepted; one frame more throws.
    if (totalFrames > KokoroAneConstants::maxAcousticFrames) {
        throw KokoroAneError::acousticFramesExceedCap(totalFrames,
                                                      KokoroAneConstants::maxAcousticFrames);
    }
    // Alignment gets the rounded, floored durations instead of the model's raw output, so its
    // input agrees with the totalFrames that was checked and is returned.
    const ml::MLMultiArray predDur =
        int32Array({1, static_cast<std::int64_t>(durations.size())}, durations);
    const ml::MLMultiArray d = rebuild16(postOut, "d", postAlbert);
    const ml::MLMultiArray tEn = rebuild16(postOut, "t_en", postAlbert);
    CancellationError::throwIfStopRequested(stopToken);

    const ml::MLDictionaryFeatureProvider alignmentOut =
        predict(alignment, store.model(alignment), {{"pred_dur", predDur}, {"d", d}, {"t_en", tEn}},
                timings.alignment);
    const ml::MLMultiArray en = rebuild16(alignmentOut, "en", alignment);
    const ml::MLMultiArray asr = rebuild16(alignmentOut, "asr", alignment);
    CancellationError::throwIfStopRequested(stopToken);

    const ml::MLDictionaryFeatureProvider prosodyOut =
        predict(prosody, store.model(prosody), {{"en", en}, {"style_s", style16}}, timings.prosody);
    // F0 and N are kept as prosody produced them, because F0 is needed in two precisions later.
    const ml::MLMultiArray f0 = outputArray(prosodyOut, "F0", prosody);
    const ml::MLMultiArray n = outputArray(prosodyOut, "N", prosody);
    CancellationError::throwIfStopRequested(stopToken);
    const ml::MLMultiArray f0Single = float32Array(f0.shape(), f0);

    const ml::MLDictionaryFeatureProvider noiseOut =
        predict(noise, store.model(noise), {{"F0_curve", f0Single}, {"style_timbre", timbre32}},
                timings.noise);
    CancellationError::throwIfStopRequested(stopToken);
    // Converted from the original f0, not from f0Single, so the values do not pass through an
    // extra conversion. Waiting until after the stop check avoids these copies when the run is
    // cancelled.
    const ml::MLMultiArray f0Half = float16Array(f0.shape(), f0);
    const ml::MLMultiArray nPred = float16Array(n.shape(), n);
    const ml::MLMultiArray source0 = rebuild16(noiseOut, "x_source_0", noise);
    const ml::MLMultiArray source1 = rebuild16(noiseOut, "x_source_1", noise);

    const ml::MLDictionaryFeatureProvider vocoderOut = predict(vocoder, store.model(vocoder),
                                                               {{"asr", asr},
                                                                {"F0_curve", f0Half},
                                                                {"N_pred", nPred},
                                                                {"x_source_0", source0},
                                                                {"x_source_1", source1},
                                                                {"style_timbre", timbre16}},
                                                               timings.vocoder);
    CancellationError::throwIfStopRequested(stopToken);
    // The tail model is the one stage whose input is rebuilt in single precision; the other
    // rebuilt outputs are half precision.
    const ml::MLMultiArray xPre = rebuild32(vocoderOut, "x_pre", vocoder);

    const ml::MLDictionaryFeatureProvider tailOut =
        predict(tail, store.model(tail), {{"x_pre", xPre}}, timings.tail);
    // No stop check follows the tail stage, so a stop requested while it runs still yields the
    // finished audio.
    std::vector<float> samples = readFloats(outputArray(tailOut, "audio", tail));

    // The cap check above bounds totalFrames, so narrowing it to int loses nothing.
    return {std::move(samples), KokoroAneConstants::sampleRate, static_cast<int>(tokenCount),
            static_cast<int>(totalFrames), timings};
}

// Wraps the named arrays as features and runs one model. The timing covers the prediction alone,
// not the wrapping, and is written only on success, so a throwing stage leaves the caller's value
// untouched.
ml::MLDictionaryFeatureProvider KokoroAneSynthesizer::predict(KokoroAneStage stage,
                                                              const ml::MLModel& model,
                                                              const Inputs& inputs,
                                                              double& timing) {
    ml::MLFeatureDictionary features;
    for (const auto& [name, array] : inputs) {
        features.emplace(name, ml::MLFeatureValue(array));
    }
    const ml::MLDictionaryFeatureProvider provider(std::move(features));
    const auto start = std::chrono::steady_clock::now();
    try {
        ml::MLDictionaryFeatureProvider result = model.compatPrediction(provider, {});
        timing = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                     .count();
        return result;
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        // Carries the original exception along, so the cause stays available beside the stage
        // name.
        throw KokoroAneError::predictionFailed(std::string(toRawValue(stage)),
                                               std::current_exception());
    }
}

// Turns an absent output into an error naming both stage and key, so callers can use the result
// without testing for an empty optional.
ml::MLMultiArray KokoroAneSynthesizer::outputArray(const ml::MLDictionaryFeatureProvider& provider,
                                                   const std::string& key, KokoroAneStage stage) {
    std::optional<ml::MLMultiArray> array = provider.multiArray(key);
    if (!array) {
        throw KokoroAneError::unexpectedOutputShape(std::string(toRawValue(stage)),
                                                    "MLMultiArray for '" + key + "'", "nil");
    }
    return *array;
}

// The shape is taken from the output itself, so the element count matches whatever length the
// utterance gave, and the values land in a new array instead of the model's own.
ml::MLMultiArray KokoroAneSynthesizer::rebuild16(const ml::MLDictionaryFeatureProvider& provider,
                                                 const std::string& key, KokoroAneStage stage) {
    const ml::MLMultiArray source = outputArray(provider, key, stage);
    return KokoroAneArrays::float16Array(source.shape(), source);
}

// Same steps as rebuild16, for a consumer that takes single precision.
ml::MLMultiArray KokoroAneSynthesizer::rebuild32(const ml::MLDictionaryFeatureProvider& provider,
                                                 const std::string& key, KokoroAneStage stage) {
    const ml::MLMultiArray source = outputArray(provider, key, stage);
    return KokoroAneArrays::float32Array(source.shape(), source);
}

} // namespace kestrune
