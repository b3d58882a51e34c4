#pragma once

#include "MLDictionaryFeatureProvider.h"
#include "MLMultiArray.h"

#include <optional>
#include <string_view>
#include <vector>

namespace kestrune::ml {

// The speaker-diarization models' input provider: a fixed dictionary of
// values held as handles, so arrays reach the model without being copied.
class ZeroCopyDiarizerFeatureProvider : public MLDictionaryFeatureProvider {
public:
    explicit ZeroCopyDiarizerFeatureProvider(MLFeatureDictionary features)
        : MLDictionaryFeatureProvider(std::move(features)) {}

    const MLFeatureDictionary& features() const { return dictionary(); }

    // `additionalFeatures` with the source's `outputName` value stored under
    // `inputName` (replacing an entry of that name); nothing when the source
    // has no such output.
    static std::optional<ZeroCopyDiarizerFeatureProvider>
    chain(const MLFeatureProvider& source, std::string_view outputName, std::string inputName,
          MLFeatureDictionary additionalFeatures = {});

    // One provider per waveform and mask at the same position, as many as
    // the shorter list holds, each with the features "waveform" and "mask".
    static std::vector<ZeroCopyDiarizerFeatureProvider>
    batchProvider(const std::vector<MLMultiArray>& waveforms,
                  const std::vector<MLMultiArray>& masks);
};

} // namespace kestrune::ml
