#pragma once

#include <cstdint>
#include <string_view>

// Starting values of the package's components that are numbers or texts,
// written once here; each component takes its own row when it is built.
// (Components not listed start empty or without a value.)
namespace kestrune::ComponentDefaults {

namespace RnntDecoder {
inline constexpr std::int32_t blankId = 1026;
inline constexpr int hiddenSize = 640;
} // namespace RnntDecoder

namespace CtcKeywordSpotter {
inline constexpr int maxModelSamples = 240000;
inline constexpr int chunkOverlapSamples = 32000;
inline constexpr float temperature = 1.0f;
} // namespace CtcKeywordSpotter

namespace PLDATransform {
inline constexpr int embeddingDimension = 256;
inline constexpr int maxBatchSize = 32;
} // namespace PLDATransform

namespace LSEENDFeatureProvider {
// The base-10 logarithm of e.
inline constexpr float log10Scale = 0.4342945f;
} // namespace LSEENDFeatureProvider

namespace AudioStream {
// The name of the audio stream's concurrent work queue.
inline constexpr std::string_view queueLabel = "Kestrune.AudioStream.queue";
} // namespace AudioStream

} // namespace kestrune::ComponentDefaults
