/*
 * Turns speaker embeddings into rho rows by running the PLDA model in batches, and compares two
 * such rows. The many-embedding transform checks lengths, warms the model up and passes
 * consecutive slices to transformBatch, which makes one model call per slice and cuts the flat
 * answer back into rows. The single-embedding transform wraps its input and takes the same path.
 * Input arrays for the warmup and the batches come from the shared memory optimizer, while score
 * needs neither model nor instance.
 */
#include "PLDATransform.h"

#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/ML/Memory/MultiArrayValues.h"
#include "Kestrune/ML/ZeroCopyDiarizerFeatureProvider.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kestrune {
namespace {

// Both names must match the model's own feature names: the input is bound and the answer looked up
// by these strings.
constexpr const char* embeddingsInput = "embeddings";
constexpr const char* rhoOutput = "rho";

} // namespace

// Gives the transform a buffer pool of its own; the longer constructor lets it share a caller's
// pool.
PLDATransform::PLDATransform(ml::MLModel pldaRhoModel, std::vector<double> psi)
    : PLDATransform(std::move(pldaRhoModel), std::move(psi),
                    std::make_shared<ml::ANEMemoryOptimizer>()) {}

PLDATransform::PLDATransform(ml::MLModel pldaRhoModel, std::vector<double> psi,
                             std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer)
    : pldaRhoModel_(std::move(pldaRhoModel))
    , psi_(std::move(psi))
    , memoryOptimizer_(std::move(memoryOptimizer))
    , logger_("OfflinePLDA") {}

std::vector<std::vector<double>>
PLDATransform::transform(const std::vector<std::vector<float>>& embeddings,
                         const std::stop_token& stopToken) const {
    if (embeddings.empty()) {
        return {};
    }
    // The whole list is checked first, so a wrong length near its end does not surface after
    // earlier batches have already been computed.
    for (const std::vector<float>& embedding : embeddings) {
        if (std::int64_t(embedding.size()) != embeddingDimension) {
            throw OfflineDiarizationError::invalidConfiguration(
                "Expected " + std::to_string(embeddingDimension) + "-dim embeddings, got " +
                std::to_string(embedding.size()));
        }
    }
    // The warmup is best effort: its result is not needed, so a failure is only logged and the
    // real batches still run. A model that is truly unusable then reports its error from
    // transformBatch. This runs on every non-empty call, before the first stop check.
    try {
        performWarmup();
    } catch (const std::exception& error) {
        logger_.debug(std::string("PLDA warmup skipped due to error: ") + error.what());
    }
    std::vector<std::vector<double>> rows;
    rows.reserve(embeddings.size());
    const std::span<const std::vector<float>> all(embeddings);
    // Slices are consecutive and keep the input order: 70 embeddings give batches of 32, 32 and 6.
    // A stop takes effect between batches, and the rows gathered so far are dropped as the
    // exception leaves.
    for (std::size_t start = 0; start < all.size(); start += maxBatchSize) {
        CancellationError::throwIfStopRequested(stopToken);
        const std::size_t count = std::min<std::size_t>(maxBatchSize, all.size() - start);
        std::vector<std::vector<double>> batch = transformBatch(all.subspan(start, count));
        std::move(batch.begin(), batch.end(), std::back_inserter(rows));
    }
    return rows;
}

std::vector<double> PLDATransform::transform(std::span<const float> embedding,
                                             const std::stop_token& stopToken) const {
    if (std::int64_t(embedding.size()) != embeddingDimension) {
        throw OfflineDiarizationError::invalidConfiguration(
            "Expected " + std::to_string(embeddingDimension) + "-dim embedding, got " +
            std::to_string(embedding.size()));
    }
    // The batch path takes vectors, so the span's values are copied into a list of one, which
    // yields one row.
    const std::vector<std::vector<float>> single{
        std::vector<float>(embedding.begin(), embedding.end())};
    std::vector<std::vector<double>> rows = transform(single, stopToken);
    return rows.empty() ? std::vector<double>() : std::move(rows.front());
}

void PLDATransform::performWarmup() const {
    ml::MLMultiArray input = memoryOptimizer_->getPooledBuffer(
        "offline_plda_warmup_embedding_" + std::to_string(embeddingDimension),
        {1, embeddingDimension}, ml::MLMultiArrayDataType::float32);
    // A pooled buffer can still hold values from earlier use, so it is zeroed before the model
    // reads it.
    input.reset(0.0);
    const ml::ZeroCopyDiarizerFeatureProvider features(
        {{embeddingsInput, ml::MLFeatureValue(input)}});
    input.prefetchToNeuralEngine();
    [[maybe_unused]] const auto ignored = pldaRhoModel_.prediction(features);
}

std::vector<std::vector<double>>
PLDATransform::transformBatch(std::span<const std::vector<float>> embeddings) const {
    const std::int64_t n = std::int64_t(embeddings.size());
    if (n == 0) {
        return {};
    }
    // Guards the batch limit inside the method itself, although transform never passes a longer
    // slice.
    if (n > maxBatchSize) {
        throw OfflineDiarizationError::invalidBatchSize(
            "PldaRho batch size must be <= " + std::to_string(maxBatchSize) + ", got " +
            std::to_string(n));
    }
    // The first extent is the actual batch size, so a final batch of 6 becomes a 6 × 256 array
    // with no padding rows to strip from the answer.
    ml::MLMultiArray input = memoryOptimizer_->createAlignedArray(
        {n, embeddingDimension}, ml::MLMultiArrayDataType::float32);
    for (std::int64_t i = 0; i < n; ++i) {
        // Rows lie back to back, so embedding 2 starts at element 512. The length check in
        // transform is what keeps each copy within its own row.
        ml::ANEMemoryOptimizer::optimizedCopy(embeddings[static_cast<std::size_t>(i)], input,
                                              i * embeddingDimension, false);
    }
    const ml::ZeroCopyDiarizerFeatureProvider features(
        {{embeddingsInput, ml::MLFeatureValue(input)}});
    input.prefetchToNeuralEngine();
    const ml::MLDictionaryFeatureProvider outputs = pldaRhoModel_.prediction(features);

    const auto rho = outputs.featureValue(rhoOutput);
    if (!rho || rho->multiArrayValue() == nullptr) {
        throw OfflineDiarizationError::processingFailed("PldaRho model did not produce rho output");
    }
    const ml::MLMultiArray& array = *rho->multiArrayValue();
    const std::int64_t needed = n * rhoDimension;
    // Checked before reading because the slicing below relies on n × 128 values; 6 embeddings need
    // 768. A larger output is accepted and only its leading values are used.
    if (array.count() < needed) {
        throw OfflineDiarizationError::processingFailed(
            "PldaRho output holds " + std::to_string(array.count()) + " values, " +
            std::to_string(needed) + " needed");
    }
    const std::vector<float> values = ml::MultiArrayValues::floats(array, needed);
    std::vector<std::vector<double>> rows;
    rows.reserve(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const auto first = values.begin() + i * rhoDimension;
        // Row i takes values i × 128 up to (i + 1) × 128, widened from float to double.
        rows.emplace_back(first, first + rhoDimension);
    }
    return rows;
}

double PLDATransform::score(std::span<const double> a, std::span<const double> b) {
    if (std::int64_t(a.size()) != rhoDimension || b.size() != a.size()) {
        return 0;
    }
    double dot = 0;
    double na = 0;
    double nb = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        dot += a[i] * b[i];
        na += a[i] * a[i];
        nb += b[i] * b[i];
    }
    // Taking the roots before multiplying keeps the product in range for large vectors: with na
    // and nb both 1e200, na × nb would overflow, while the roots give 1e200. A zero vector makes d
    // 0, which is caught before the division.
    const double d = std::sqrt(na) * std::sqrt(nb);
    return d <= 0 ? 0 : dot / d;
}

} // namespace kestrune
