/*
 * Makes the zeroed arrays an encoder stream starts from, and picks their successors out of a model
 * output by name. No state is held between calls, so the caller keeps the arrays and supplies both
 * the shapes and the feature names.
 */
#include "EncoderCacheManager.h"

namespace kestrune::EncoderCacheManager {
namespace {

std::optional<ml::MLMultiArray> multiArrayFeature(const ml::MLFeatureProvider& output,
                                                  std::string_view name) {
    const std::optional<ml::MLFeatureValue> value = output.featureValue(name);
    // A feature that exists but holds some other kind of value is treated like a missing name, so
    // callers have a single absent case to handle.
    if (!value || value->multiArrayValue() == nullptr) {
        return std::nullopt;
    }
    // Returned by value, so the result does not hang on the local feature value.
    return *value->multiArrayValue();
}

} // namespace

ml::MLMultiArray createZeroArray(const std::vector<std::int64_t>& shape,
                                 ml::MLMultiArrayDataType dataType) {
    // A new multi-array starts with every element zero, whatever its type.
    return ml::MLMultiArray(shape, dataType);
}

Caches createInitialCaches(const CacheConfig& config) {
    ml::MLMultiArray channel =
        createZeroArray(config.channelShape, ml::MLMultiArrayDataType::float32);
    ml::MLMultiArray time = createZeroArray(config.timeShape, ml::MLMultiArrayDataType::float32);
    ml::MLMultiArray len = createZeroArray(config.lenShape, ml::MLMultiArrayDataType::int32);
    return {std::move(channel), std::move(time), std::move(len)};
}

ExtractedCaches extractCachesFromOutput(const ml::MLFeatureProvider& output,
                                        std::string_view channelKey, std::string_view timeKey,
                                        std::string_view lenKey) {
    return {multiArrayFeature(output, channelKey), multiArrayFeature(output, timeKey),
            multiArrayFeature(output, lenKey)};
}

} // namespace kestrune::EncoderCacheManager
