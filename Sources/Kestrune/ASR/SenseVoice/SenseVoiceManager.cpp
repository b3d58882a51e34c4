/*
 * Runs speech recognition as a straight pipeline: samples are scaled and turned into features, the
 * features are cut to the model's limit and padded to a bucket length, the encoder scores them,
 * and the scores become text. The real frame count is passed alongside the padded data through to
 * decoding, so that padding is not read as speech. The models and settings are fixed at
 * construction.
 */
#include "SenseVoiceManager.h"

#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcGreedyDecoder.h"
#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcTokenText.h"
#include "Kestrune/ASR/Shared/BatchModelArrays.h"
#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "SenseVoiceConfig.h"
#include "SenseVoiceText.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace kestrune {

SenseVoiceManager::SenseVoiceManager(SenseVoiceModels models, std::int32_t language,
                                     std::int32_t textNorm)
    : models_(std::move(models))
    , language_(language)
    , textNorm_(textNorm)
    , logger_(std::string(LoggerCategories::senseVoiceManager)) {}

// The same precision goes to the download and the load, so the folder fetched is read with the
// encoder choice it was fetched for.
std::unique_ptr<SenseVoiceManager>
SenseVoiceManager::load(SenseVoiceEncoderPrecision precision,
                        const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder =
        SenseVoiceModels::download(precision, false, progressHandler);
    SenseVoiceModels models = SenseVoiceModels::load(folder, precision);
    return std::make_unique<SenseVoiceManager>(std::move(models), SenseVoiceConfig::defaultLanguage,
                                               SenseVoiceConfig::defaultTextNorm);
}

// Conversion happens before the lock is taken, so a long file does not hold up another
// transcription. The span overload takes the non-recursive mutex itself; locking here as well
// would deadlock.
std::string SenseVoiceManager::transcribe(const std::filesystem::path& audioURL) {
    const std::vector<float> samples = AudioConverter().resampleAudioFile(audioURL);
    return transcribe(std::span<const float>(samples));
}

std::string SenseVoiceManager::transcribe(std::span<const float> audio) {
    const std::lock_guard lock(mutex_);
    if (audio.empty()) {
        return "";
    }
    const ml::MLMultiArray features = runPreprocessor(audio);
    // Reading index 1 relies on runPreprocessor having checked that the shape is [1, T, 560].
    std::int64_t frames = features.shape()[1];
    // Audio past the limit is dropped, not split: 2000 feature frames leave a transcript of the
    // first 1800 only.
    if (frames > SenseVoiceConfig::maxFrames) {
        logger_.warning("Audio exceeds max length; truncating " + std::to_string(frames) +
                        " \u2192 " + std::to_string(SenseVoiceConfig::maxFrames) + " frames");
        frames = SenseVoiceConfig::maxFrames;
    }
    // Chosen after the cut, so the frame count is at most 1800, the largest value the bucket
    // choice falls back to.
    const std::int64_t bucket = SenseVoiceConfig::pickBucket(frames);
    const ml::MLMultiArray logits = runEncoder(features, frames, bucket);
    return decode(logits, frames);
}

// Scales samples from the usual -1 to 1 range to the magnitude of 16-bit audio, so 0.5 becomes
// 16384. The scaled copy leaves the caller's span unchanged.
ml::MLMultiArray SenseVoiceManager::runPreprocessor(std::span<const float> audio) const {
    std::vector<float> scaled(audio.size());
    std::ranges::transform(audio, scaled.begin(),
                           [](float sample) { return sample * SenseVoiceConfig::waveformScale; });
    const ml::MLMultiArray waveform =
        BatchModelArrays::paddedFloats({1, static_cast<std::int64_t>(scaled.size())}, scaled);
    const ml::MLDictionaryFeatureProvider input({{"waveform", ml::MLFeatureValue(waveform)}});
    const ml::MLMultiArray features =
        BatchModelArrays::requiredOutput(models_.preprocessor.prediction(input), "features",
                                         "SenseVoice preprocessor produced no `features`");
    const std::vector<std::int64_t>& shape = features.shape();
    // The later steps use the fixed feature width to count values, so another width would shift
    // every frame; it is rejected here instead.
    if (shape.size() != 3 || shape[0] != 1 || shape[2] != SenseVoiceConfig::featureDim) {
        throw ASRError::processingFailed("SenseVoice preprocessor produced `features` of shape " +
                                         ShapeText::bracketed(shape) + ", expected [1, T, 560]");
    }
    return features;
}

ml::MLMultiArray SenseVoiceManager::runEncoder(const ml::MLMultiArray& features,
                                               std::int64_t frames, std::int64_t bucket) const {
    // Takes just the leading frames. With a batch of 1, the first frames * 560 values are exactly
    // those frames: 100 frames are 56000 values.
    const std::vector<float> values =
        ml::MultiArrayValues::floats(features, frames * SenseVoiceConfig::featureDim);
    // The tensor has the bucket's length while speech_lengths below carries the unpadded frame
    // count, which is how the encoder learns where the real input ends.
    const ml::MLMultiArray speech =
        BatchModelArrays::paddedFloats({1, bucket, SenseVoiceConfig::featureDim}, values);
    const ml::MLDictionaryFeatureProvider input({
        {"speech", ml::MLFeatureValue(speech)},
        {"speech_lengths", ml::MLFeatureValue(BatchModelArrays::int32Scalar(frames))},
        {"language", ml::MLFeatureValue(BatchModelArrays::int32Scalar(language_))},
        {"textnorm", ml::MLFeatureValue(BatchModelArrays::int32Scalar(textNorm_))},
    });
    const ml::MLMultiArray logits =
        BatchModelArrays::requiredOutput(models_.encoder.prediction(input), "ctc_logits",
                                         "SenseVoice encoder produced no `ctc_logits`");
    const std::vector<std::int64_t>& shape = logits.shape();
    // Frame and vocabulary sizes are left open; only the rank and a non-empty batch are required
    // before decoding.
    if (shape.size() != 3 || shape[0] < 1) {
        throw ASRError::processingFailed("SenseVoice encoder produced `ctc_logits` of shape " +
                                         ShapeText::bracketed(shape) + ", expected [1, F, V]");
    }
    return logits;
}

// The limit adds the 4 extra frames the encoder output holds, so 100 audio frames decode up to 104
// output frames and the scores for bucket padding are left out.
std::string SenseVoiceManager::decode(const ml::MLMultiArray& logits, std::int64_t frames) const {
    const std::vector<std::int64_t> ids =
        ctcGreedyIds(logits, SenseVoiceConfig::blankId, frames + SenseVoiceConfig::numQueryTokens);
    // Tags are removed from the finished text, after the token ids have been joined through the
    // vocabulary.
    return SenseVoiceText::withoutTags(decodeCtcTokenIds(ids, models_.vocabulary));
}

} // namespace kestrune
