/*
 * Carries mel frames across chunk borders and turns samples into mel, keeping no state of its own:
 * each call works only on its arguments. Shapes and ranges are checked here first, and the array
 * building is then left to NemotronChunkArrays. A chunk's mel comes from runPreprocessorPure,
 * prependMelCachePure puts the preceding frames in front of it for the encoder, and
 * extractMelCachePure cuts the tail that serves as the cache of the following chunk. Bad geometry
 * throws, whereas a preprocessor that yields no mel gives an empty optional, which the caller has
 * to handle.
 */
#include "NemotronMultilingualMelCache.h"

#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkArrays.h"
#include "Kestrune/ML/MLDictionaryFeatureProvider.h"
#include "Kestrune/ML/Memory/StridedLayout.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <algorithm>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;

constexpr const char* melFailure = "Preprocessor failed to produce mel output";
constexpr const char* cacheTooWide = "Mel cache wider than the pre-encode cache";
constexpr const char* cacheOutsideWindow = "Pre-encode cache outside the encoder's mel window";

// More bins than melFeatures are accepted, fewer are not. The test for a negative melFeatures is
// needed because any extent would pass the comparison before it.
bool hasBins(const MLMultiArray& mel, std::int64_t melFeatures) {
    return mel.shape().size() == 3 && mel.shape()[0] >= 1 && mel.shape()[1] >= melFeatures &&
           melFeatures >= 0;
}

void requireChunkMel(const MLMultiArray& chunkMel, std::int64_t melFeatures) {
    if (!hasBins(chunkMel, melFeatures)) {
        throw ASRError::processingFailed(melFailure);
    }
}

// The samples are later copied in as one flat run of floats, so the element type, the exact sample
// count, a gapless row-major layout and the byte size must all hold. A shorter last buffer, say
// 8000 samples against an array of 17920, does not fit and gets a fresh array.
bool fitsAsReusableAudio(const std::optional<MLMultiArray>& audio, std::size_t samples) {
    return audio && audio->dataType() == MLMultiArrayDataType::float32 &&
           audio->shape().size() == 2 && audio->shape()[0] == 1 &&
           audio->shape()[1] == static_cast<std::int64_t>(samples) &&
           ml::isRowMajorContiguous(audio->shape(), audio->strides()) &&
           audio->byteCount() >= samples * sizeof(float);
}

} // namespace

MLMultiArray NemotronMultilingualMelCache::prependMelCachePure(
    const std::optional<MLMultiArray>& melCache, const MLMultiArray& chunkMel,
    std::int64_t totalMelFrames, std::int64_t melFeatures, std::int64_t preEncodeCache) {
    requireChunkMel(chunkMel, melFeatures);
    if (preEncodeCache < 0 || preEncodeCache > totalMelFrames) {
        throw ASRError::processingFailed(cacheOutsideWindow);
    }
    if (melCache) {
        if (!hasBins(*melCache, melFeatures)) {
            throw ASRError::processingFailed(melFailure);
        }
        // The chunk starts at column preEncodeCache, so with 9 a cache of 9 frames fills columns 0
        // to 8 exactly, while one of 10 would run into the chunk's first column.
        if (melCache->shape()[2] > preEncodeCache) {
            throw ASRError::processingFailed(cacheTooWide);
        }
    }
    return NemotronChunkArrays::prependMelCache(chunkMel, melCache,
                                                {melFeatures, preEncodeCache, totalMelFrames});
}

MLMultiArray NemotronMultilingualMelCache::extractMelCachePure(const MLMultiArray& chunkMel,
                                                               std::int64_t melFeatures,
                                                               std::int64_t preEncodeCache) {
    requireChunkMel(chunkMel, melFeatures);
    // Zero is allowed; only a negative count is refused. With 9, a chunk of 112 frames gives its
    // last 9 and a chunk of 5 frames gives all 5.
    if (preEncodeCache < 0) {
        throw ASRError::processingFailed(cacheOutsideWindow);
    }
    return NemotronChunkArrays::extractMelCache(chunkMel, {melFeatures, preEncodeCache, 0});
}

std::optional<MLMultiArray>
NemotronMultilingualMelCache::runPreprocessorPure(std::span<const float> samples,
                                                  const ml::MLModel& preprocessor,
                                                  const std::optional<MLMultiArray>& audioInputBuf,
                                                  const std::optional<MLMultiArray>& audioLenBuf) {
    std::optional<MLMultiArray> audio;
    std::optional<MLMultiArray> length;
    if (audioLenBuf && audioLenBuf->count() >= 1 &&
        fitsAsReusableAudio(audioInputBuf, samples.size())) {
        std::copy(samples.begin(), samples.end(),
                  reinterpret_cast<float*>(audioInputBuf->dataPointer()));
        audio = audioInputBuf;
        length = audioLenBuf;
        // The length is set on every run, since a reused array may still hold the count of an
        // earlier buffer.
        length->setValue(0, static_cast<double>(samples.size()));
    } else {
        audio = NemotronChunkArrays::createAudioArray(samples);
        length = MLMultiArray({1}, MLMultiArrayDataType::int32);
        length->setValue(0, static_cast<double>(samples.size()));
    }
    const ml::MLDictionaryFeatureProvider input(ml::MLFeatureDictionary{
        {"audio", ml::MLFeatureValue(*audio)},
        {"audio_length", ml::MLFeatureValue(*length)},
    });
    const ml::MLDictionaryFeatureProvider output = preprocessor.prediction(input);
    const std::optional<ml::MLFeatureValue> mel = output.featureValue("mel");
    // A missing "mel" and a "mel" that is not an array are treated alike, and neither throws here.
    if (!mel || mel->multiArrayValue() == nullptr) {
        return std::nullopt;
    }
    return *mel->multiArrayValue();
}

} // namespace kestrune
