/*
 * Turns audio into text by running four models in a row under one lock. The preprocessor makes
 * features, the encoder turns them into frames, and a third model weighs those frames so that
 * integrate-and-fire can merge them into one embedding per token. The decoder then scores all
 * tokens in a single call, and the best id at each position goes into the text. Model inputs are
 * padded to fixed sizes, so the real frame and token counts travel beside the arrays. Outputs are
 * checked for size before values are read from them.
 */
#include "ParaformerManager.h"

#include "Kestrune/ASR/Parakeet/SlidingWindow/CTC/CtcTokenText.h"
#include "Kestrune/ASR/Shared/BatchModelArrays.h"
#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Logging/LoggerCategories.h"
#include "ParaformerCif.h"
#include "ParaformerConfig.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrune {
namespace {

// The rows one after another, each cut or zero-padded to `width`.
std::vector<float> flattened(const std::vector<std::vector<float>>& rows, std::int64_t width) {
    // The zero fill is the padding: a row shorter than width leaves the rest of its slot at 0, and
    // a longer one is cut so that it cannot run into the next row.
    std::vector<float> values(rows.size() * static_cast<std::size_t>(width), 0.0F);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        const std::size_t count = std::min(rows[row].size(), static_cast<std::size_t>(width));
        std::copy_n(rows[row].begin(), count,
                    values.begin() + static_cast<std::ptrdiff_t>(row * width));
    }
    return values;
}

bool isSpecialToken(std::int64_t id) {
    return id == ParaformerConfig::blankId || id == ParaformerConfig::sosId ||
           id == ParaformerConfig::eosId;
}

} // namespace

ParaformerManager::ParaformerManager(ParaformerModels models)
    : models_(std::move(models)), logger_(std::string(LoggerCategories::paraformerManager)) {}

std::unique_ptr<ParaformerManager>
ParaformerManager::load(ParaformerPrecision precision,
                        const DownloadProgressHandler& progressHandler) {
    const std::filesystem::path folder =
        ParaformerModels::download(precision, false, progressHandler);
    return std::make_unique<ParaformerManager>(ParaformerModels::load(folder, precision));
}

// Reads and resamples the file before the lock is taken, so a slow file does not hold up another
// transcription. The overload called here does the locking.
std::string ParaformerManager::transcribe(const std::filesystem::path& audioURL) {
    const std::vector<float> samples = AudioConverter().resampleAudioFile(audioURL);
    return transcribe(std::span<const float>(samples));
}

std::string ParaformerManager::transcribe(std::span<const float> audio) {
    // Held until the text is ready, so concurrent calls on one manager run one after another.
    const std::lock_guard lock(mutex_);
    if (audio.empty()) {
        return "";
    }
    const ml::MLMultiArray features = runPreprocessor(audio);
    // The second dimension is the frame count, which runPreprocessor has made sure exists by
    // checking the shape.
    std::int64_t frames = features.shape()[1];
    // The decoder input has room for 512 encoder frames, so 600 frames lose their last 88. The cut
    // comes before the bucket is chosen, and from here on all stages work with the same frame
    // count.
    if (frames > ParaformerConfig::decoderEncFrames) {
        logger_.warning("audio too long (" + std::to_string(frames) + " frames); truncating to " +
                        std::to_string(ParaformerConfig::decoderEncFrames));
        frames = ParaformerConfig::decoderEncFrames;
    }
    const std::int64_t bucket = ParaformerConfig::pickEncoderBucket(frames);
    const ml::MLMultiArray encOut = runEncoder(features, frames, bucket);
    const std::vector<float> alphas = runCifAlphas(encOut, frames);
    const Rows encRows = rows(encOut, frames, ParaformerConfig::encoderDim);
    // The number of embeddings decides the number of tokens. Both arguments cover exactly `frames`
    // entries, as integrateAndFire reads one weight per row.
    Rows embeds = ParaformerCif::integrateAndFire(encRows, alphas);
    // Happens when the weights never add up to a full token, and then the decoder is not run at
    // all.
    if (embeds.empty()) {
        return "";
    }
    // The decoder takes at most 128 embeddings, so the later ones are dropped. std::cmp_greater
    // compares the unsigned size with the signed limit without a sign conversion.
    if (std::cmp_greater(embeds.size(), ParaformerConfig::decoderMaxTokens)) {
        embeds.resize(static_cast<std::size_t>(ParaformerConfig::decoderMaxTokens));
    }
    // Taken after the cut, so the count given to the decoder matches the embeddings it receives.
    const auto tokenCount = static_cast<std::int64_t>(embeds.size());
    const ml::MLMultiArray logits = runDecoder(encRows, frames, embeds, tokenCount);
    return decode(logits, tokenCount);
}

ml::MLMultiArray ParaformerManager::runPreprocessor(std::span<const float> audio) const {
    std::vector<float> scaled(audio.size());
    // Brings samples to the range of 16-bit audio while keeping them as floats: 0.5 becomes 16384.
    std::ranges::transform(audio, scaled.begin(),
                           [](float sample) { return sample * ParaformerConfig::waveformScale; });
    const ml::MLMultiArray waveform =
        BatchModelArrays::paddedFloats({1, static_cast<std::int64_t>(scaled.size())}, scaled);
    const ml::MLDictionaryFeatureProvider input({{"waveform", ml::MLFeatureValue(waveform)}});
    const ml::MLMultiArray features =
        BatchModelArrays::requiredOutput(models_.preprocessor.prediction(input), "features",
                                         "Paraformer preprocessor produced no `features`");
    const std::vector<std::int64_t>& shape = features.shape();
    // transcribe takes the frame count from shape[1] and runEncoder reads 560 values per frame, so
    // any other layout is refused here before it can be misread.
    if (shape.size() != 3 || shape[0] != 1 || shape[2] != ParaformerConfig::featureDim) {
        throw ASRError::processingFailed("Paraformer preprocessor produced `features` of shape " +
                                         ShapeText::bracketed(shape) + ", expected [1, T, 560]");
    }
    return features;
}

// Copies the first validLen frames into an array of bucket frames and passes the real length as
// "speech_lengths". The bucket must hold at least validLen frames; for 100 frames, 56000 feature
// values are copied.
ml::MLMultiArray ParaformerManager::runEncoder(const ml::MLMultiArray& features,
                                               std::int64_t validLen, std::int64_t bucket) const {
    const std::vector<float> values =
        ml::MultiArrayValues::floats(features, validLen * ParaformerConfig::featureDim);
    const ml::MLMultiArray speech =
        BatchModelArrays::paddedFloats({1, bucket, ParaformerConfig::featureDim}, values);
    const ml::MLDictionaryFeatureProvider input({
        {"speech", ml::MLFeatureValue(speech)},
        {"speech_lengths", ml::MLFeatureValue(BatchModelArrays::int32Scalar(validLen))},
    });
    const ml::MLMultiArray encOut = BatchModelArrays::requiredOutput(
        models_.encoder.prediction(input), "enc_out", "Paraformer encoder produced no `enc_out`");
    // Later steps read validLen × 512 values from the start of this array, so a shorter output is
    // rejected here. Only the total count is tested, and a longer output, such as one with padding
    // frames, passes.
    if (encOut.count() < validLen * ParaformerConfig::encoderDim) {
        throw ASRError::processingFailed("Paraformer encoder produced `enc_out` of shape " +
                                         ShapeText::bracketed(encOut.shape()) + ", fewer than " +
                                         std::to_string(validLen) + " frames of " +
                                         std::to_string(ParaformerConfig::encoderDim));
    }
    return encOut;
}

// The encoder output goes in whole, padding included, and only the first validLen weights are read
// back.
std::vector<float> ParaformerManager::runCifAlphas(const ml::MLMultiArray& encOut,
                                                   std::int64_t validLen) const {
    const ml::MLDictionaryFeatureProvider input({{"enc_out", ml::MLFeatureValue(encOut)}});
    const ml::MLMultiArray alphas = BatchModelArrays::requiredOutput(
        models_.cifAlphas.prediction(input), "alphas", "Paraformer CifAlphas produced no `alphas`");
    // Guarantees a weight for each valid frame, which integrateAndFire relies on when it indexes
    // the weights by row.
    if (alphas.count() < validLen) {
        throw ASRError::processingFailed("Paraformer CifAlphas produced `alphas` of shape " +
                                         ShapeText::bracketed(alphas.shape()) + ", fewer than " +
                                         std::to_string(validLen) + " weights");
    }
    return ml::MultiArrayValues::floats(alphas, validLen);
}

// Cuts the flat values into rows of dim, so row 2 of width 512 starts at value 1024. The array
// must hold at least count × dim values, which runEncoder has checked for its output.
ParaformerManager::Rows ParaformerManager::rows(const ml::MLMultiArray& array, std::int64_t count,
                                                std::int64_t dim) {
    const std::vector<float> values = ml::MultiArrayValues::floats(array, count * dim);
    Rows result;
    result.reserve(static_cast<std::size_t>(count));
    for (std::int64_t row = 0; row < count; ++row) {
        const auto begin = values.begin() + static_cast<std::ptrdiff_t>(row * dim);
        result.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(dim));
    }
    return result;
}

// Lays both row lists out flat and pads them to the decoder's fixed sizes, 512 frames and 128
// tokens. The real counts go in as "elen" and "tn". Callers must keep within both limits, as
// transcribe does by cutting frames and embeddings first.
ml::MLMultiArray ParaformerManager::runDecoder(const Rows& encRows, std::int64_t validLen,
                                               const Rows& embeds, std::int64_t tokenCount) const {
    const std::int64_t dim = ParaformerConfig::encoderDim;
    const std::vector<float> encValues = flattened(encRows, dim);
    const std::vector<float> embedValues = flattened(embeds, dim);
    const ml::MLDictionaryFeatureProvider input({
        {"enc", ml::MLFeatureValue(BatchModelArrays::paddedFloats(
                    {1, ParaformerConfig::decoderEncFrames, dim}, encValues))},
        {"elen", ml::MLFeatureValue(BatchModelArrays::int32Scalar(validLen))},
        {"ac", ml::MLFeatureValue(BatchModelArrays::paddedFloats(
                   {1, ParaformerConfig::decoderMaxTokens, dim}, embedValues))},
        {"tn", ml::MLFeatureValue(BatchModelArrays::int32Scalar(tokenCount))},
    });
    const ml::MLMultiArray logits = BatchModelArrays::requiredOutput(
        models_.decoder.prediction(input), "logits", "Paraformer decoder produced no `logits`");
    const std::vector<std::int64_t>& shape = logits.shape();
    // The number of dimensions is tested first because shape[2] may only be read when there are at
    // least three. The count then ensures a full row of scores for each token, which decode reads
    // without further checks.
    if (shape.size() < 3 || logits.count() < tokenCount * shape[2]) {
        throw ASRError::processingFailed("Paraformer decoder produced `logits` of shape " +
                                         ShapeText::bracketed(shape) + ", expected [1, " +
                                         std::to_string(tokenCount) + ", V]");
    }
    return logits;
}

// Picks the best id at each position on its own. Equal ids at neighbouring positions are both kept
// in the list, since each position stands for one embedding.
std::string ParaformerManager::decode(const ml::MLMultiArray& logits,
                                      std::int64_t tokenCount) const {
    const std::int64_t width = logits.shape()[2];
    const std::vector<float> scores = ml::MultiArrayValues::floats(logits, tokenCount * width);
    std::vector<std::int64_t> ids;
    for (std::int64_t position = 0; position < tokenCount; ++position) {
        std::int64_t best = 0;
        // Starting at negative infinity lets any finite score win, even when all are negative. If
        // no score in the row is greater, best stays 0, the blank id, and the position adds
        // nothing to the text.
        float bestScore = -std::numeric_limits<float>::infinity();
        for (std::int64_t id = 0; id < width; ++id) {
            const float score = scores[static_cast<std::size_t>(position * width + id)];
            // The strict comparison gives a tie to the lowest id.
            if (score > bestScore) {
                bestScore = score;
                best = id;
            }
        }
        // Special ids are left out here, so the text conversion below gets only ordinary tokens,
        // and possibly an empty list.
        if (!isSpecialToken(best)) {
            ids.push_back(best);
        }
    }
    return decodeCtcTokenIds(ids, models_.vocabulary);
}

} // namespace kestrune
