#pragma once

#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "ParaformerModels.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace kestrune {

// Transcribes one recording of Mandarin speech with the Paraformer models in
// a single non-autoregressive pass: feature frames, encoder frames, a firing
// weight per frame, integrate-and-fire into one embedding per token, and
// the decoder's best token at each position. One call takes at most 512
// feature frames and 128 tokens. Calls run one at a time.
class ParaformerManager {
public:
    explicit ParaformerManager(ParaformerModels models);

    // Downloads the models when needed and loads them.
    static std::unique_ptr<ParaformerManager> load(ParaformerPrecision precision,
                                                   const DownloadProgressHandler& progressHandler);

    // Decodes the file to 16 kHz mono; its conversion errors pass through.
    std::string transcribe(const std::filesystem::path& audioURL);
    // 16 kHz mono samples. No samples give "" without a model call. Throws
    // ASRError::processingFailed for a missing or misshapen model output.
    std::string transcribe(std::span<const float> audio);

private:
    using Rows = std::vector<std::vector<float>>;

    ml::MLMultiArray runPreprocessor(std::span<const float> audio) const;
    ml::MLMultiArray runEncoder(const ml::MLMultiArray& features, std::int64_t validLen,
                                std::int64_t bucket) const;
    std::vector<float> runCifAlphas(const ml::MLMultiArray& encOut, std::int64_t validLen) const;
    static Rows rows(const ml::MLMultiArray& array, std::int64_t count, std::int64_t dim);
    ml::MLMultiArray runDecoder(const Rows& encRows, std::int64_t validLen, const Rows& embeds,
                                std::int64_t tokenCount) const;
    std::string decode(const ml::MLMultiArray& logits, std::int64_t tokenCount) const;

    std::mutex mutex_;
    const ParaformerModels models_;
    const AppLogger logger_;
};

} // namespace kestrune
