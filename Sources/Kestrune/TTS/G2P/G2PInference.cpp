/*
 * Holds the stateless steps around running a grapheme-to-phoneme model: locating and loading
 * bundles, packing ids into an array, and picking the best-scoring token from the output. Load
 * errors pass through to the caller unless the continuous-integration rule turns them into a
 * warning.
 */
#include "G2PInference.h"

#include <cmath>
#include <cstdlib>
#include <limits>

namespace kestrune::G2PInference {

std::filesystem::path modelFolder(const std::filesystem::path& cacheRoot) {
    return cacheRoot / "Models" / "kokoro";
}

std::optional<std::string> missingBundle(const std::filesystem::path& folder,
                                         std::initializer_list<std::string_view> fileNames) {
    for (const std::string_view fileName : fileNames) {
        const std::filesystem::path bundle = folder / fileName;
        // Stops at the first gap in list order, so later missing files are not reported.
        if (!std::filesystem::exists(bundle)) {
            return std::string(fileName) + " not found at " + bundle.string();
        }
    }
    return std::nullopt;
}

ml::MLMultiArray int32Row(const std::vector<std::int32_t>& values) {
    ml::MLMultiArray row({1, static_cast<std::int64_t>(values.size())},
                         ml::MLMultiArrayDataType::int32);
    for (std::size_t index = 0; index < values.size(); ++index) {
        // With a first dimension of 1, the flat index equals the column.
        row.setValue(static_cast<std::int64_t>(index), values[index]);
    }
    return row;
}

std::optional<std::int64_t> greedyToken(const ml::MLMultiArray& logits, std::int64_t position) {
    const std::vector<std::int64_t>& shape = logits.shape();
    if (shape.size() != 3 || shape[0] != 1 || position < 0 || position >= shape[1]) {
        return std::nullopt;
    }
    const std::int64_t vocabularySize = shape[2];
    // Scores lie row after row: with a vocabulary of 50, position 2 covers flat indexes 100 to
    // 149.
    const std::int64_t rowStart = position * vocabularySize;
    double best = -std::numeric_limits<double>::infinity();
    std::int64_t bestIndex = 0;
    for (std::int64_t index = 0; index < vocabularySize; ++index) {
        const double score = logits.value(rowStart + index);
        if (score > best) {
            best = score;
            bestIndex = index;
        }
    }
    return bestIndex;
}

ml::MLModel loadOnCPU(const std::filesystem::path& bundle) {
    ml::MLModelConfiguration configuration;
    configuration.computeUnits = ml::MLComputeUnits::cpuOnly;
    return ml::MLModel::load(bundle, configuration);
}

bool isRunningInCI() {
    // Only presence counts, so "CI=false" also reads as running in CI.
    return std::getenv("CI") != nullptr;
}

} // namespace kestrune::G2PInference

namespace kestrune::G2PInference {

bool loadUnlessSkippedInCI(const std::function<void()>& load, const AppLogger& logger,
                           const std::string& warning) {
    try {
        // Anything thrown is caught, whatever its type. The bare throw below passes on the
        // original exception, so callers can still catch its specific type.
        load();
    } catch (...) {
        if (!isRunningInCI()) {
            throw;
        }
        logger.warning(warning);
        return false;
    }
    return true;
}

} // namespace kestrune::G2PInference
