#pragma once

#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/Memory/ANEMemoryOptimizer.h"
#include "Kestrune/Shared/Logging/AppLogger.h"

#include <memory>
#include <span>
#include <stop_token>
#include <vector>

namespace kestrune {

// Projects 256-value speaker embeddings to 128-value PLDA "rho" vectors with
// the PldaRho model, in batches of up to 32, and carries the PLDA psi vector
// for the VBx clustering. Copies share the model and the buffer pool; any
// number of threads may transform at once.
class PLDATransform {
public:
    static constexpr std::int64_t embeddingDimension = 256;
    static constexpr std::int64_t rhoDimension = 128;
    static constexpr std::int64_t maxBatchSize = 32;

    // Checks nothing: psi's length is the clustering's concern.
    PLDATransform(ml::MLModel pldaRhoModel, std::vector<double> psi);
    PLDATransform(ml::MLModel pldaRhoModel, std::vector<double> psi,
                  std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer);

    const ml::MLModel& pldaRhoModel() const { return pldaRhoModel_; }
    const std::vector<double>& psi() const { return psi_; }
    const std::shared_ptr<ml::ANEMemoryOptimizer>& memoryOptimizer() const {
        return memoryOptimizer_;
    }

    // One rho row per embedding, in input order; nothing for no embeddings
    // (without running the model). Throws OfflineDiarizationError
    // (invalidConfiguration for an embedding of another length, before any
    // model call; processingFailed for a missing or short "rho"),
    // CancellationError when a stop is requested before a batch, and the
    // buffer pool's and the model's errors unchanged.
    std::vector<std::vector<double>> transform(const std::vector<std::vector<float>>& embeddings,
                                               const std::stop_token& stopToken = {}) const;
    // The same for one embedding.
    std::vector<double> transform(std::span<const float> embedding,
                                  const std::stop_token& stopToken = {}) const;

    // Cosine similarity of two rho vectors; 0 unless both hold exactly 128
    // values and neither is zero.
    static double score(std::span<const double> a, std::span<const double> b);

private:
    void performWarmup() const;
    std::vector<std::vector<double>>
    transformBatch(std::span<const std::vector<float>> embeddings) const;

    ml::MLModel pldaRhoModel_;
    std::vector<double> psi_;
    std::shared_ptr<ml::ANEMemoryOptimizer> memoryOptimizer_;
    AppLogger logger_;
};

} // namespace kestrune
