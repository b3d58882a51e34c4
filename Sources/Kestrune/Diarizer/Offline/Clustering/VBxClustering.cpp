/*
 * Refines hard cluster labels into soft speaker posteriors with a variational mixture model, and
 * re-clusters with k-means when the speaker count is out of bounds. refine flattens the vectors,
 * turns the labels into a one-hot warm start and hands both to runVBx, which alternates between
 * fitting speaker models to the posteriors and recomputing the posteriors from those models until
 * the ELBO settles. An ASRError from the checks ends in refine's catch, which answers with the
 * warm start. refineWithConstraints runs refine first and changes its output only when the count
 * has to move. Inside runVBx the matrices are flat and row-major.
 */
#include "VBxClustering.h"

#include "Kestrune/Diarizer/Offline/Clustering/KMeansClustering.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Math/BlasLibrary.h"
#include "Kestrune/Shared/Text/FloatText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>

namespace kestrune {
namespace {

constexpr double lnTwoPi = 1.8378770664093453;
constexpr double phiFloor = 1e-12;
constexpr double initSmoothing = 7.0;

bool fitsInt32(std::int64_t value) {
    return value >= std::numeric_limits<std::int32_t>::min() &&
           value <= std::numeric_limits<std::int32_t>::max();
}

// Each row divided by its sum; uniform when the sum is zero or not finite.
void normalizeRows(std::vector<double>& matrix, std::size_t rows, std::size_t columns) {
    const double uniform = 1.0 / static_cast<double>(columns);
    for (std::size_t r = 0; r < rows; ++r) {
        double* row = matrix.data() + r * columns;
        double total = 0;
        for (std::size_t c = 0; c < columns; ++c) {
            total += row[c];
        }
        const bool usable = std::isfinite(total) && total > 0;
        for (std::size_t c = 0; c < columns; ++c) {
            row[c] = usable ? row[c] / total : uniform;
        }
    }
}

// Soft-max of one row with the given sharpness; uniform when it degenerates.
void smoothRow(double* row, std::size_t columns, double sharpness) {
    double largest = -std::numeric_limits<double>::infinity();
    for (std::size_t c = 0; c < columns; ++c) {
        row[c] *= sharpness;
        largest = std::max(largest, row[c]);
    }
    double total = 0;
    for (std::size_t c = 0; c < columns; ++c) {
        // Subtracting the largest value makes the greatest exponent 0, so finite input cannot
        // overflow. A one-hot row 1, 0 at sharpness 7 becomes 1 and e^-7 ≈ 0.0009, then about
        // 0.9991 and 0.0009; an all-zero row comes out uniform.
        row[c] = std::exp(row[c] - largest);
        total += row[c];
    }
    const bool usable = std::isfinite(total) && total > 0;
    for (std::size_t c = 0; c < columns; ++c) {
        row[c] = usable ? row[c] / total : 1.0 / static_cast<double>(columns);
    }
}

VBxOutput emptyOutput() {
    return VBxOutput{};
}

} // namespace

VBxClustering::VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform)
    : VBxClustering(std::move(config), std::move(pldaTransform), AppLogger("OfflineVBx"),
                    Signposter("com.kestrune.diarization", "PointsOfInterest")) {}

VBxClustering::VBxClustering(OfflineDiarizerConfig config, PLDATransform pldaTransform,
                             AppLogger logger, Signposter signposter)
    : config_(std::move(config))
    , pldaTransform_(std::move(pldaTransform))
    , logger_(std::move(logger))
    , signposter_(std::move(signposter)) {}

VBxOutput VBxClustering::refine(const std::vector<std::vector<double>>& rhoFeatures,
                                const std::vector<std::int64_t>& initialClusters) const {
    const std::size_t frames = rhoFeatures.size();
    if (frames == 0) {
        return emptyOutput();
    }
    // The first vector sets the width that the later ones are checked against.
    const std::size_t dimension = rhoFeatures.front().size();
    if (dimension == 0) {
        logger_.error("VBx received empty feature vectors");
        return emptyOutput();
    }
    const Signposter::Interval interval = signposter_.beginInterval("VBx Clustering Algorithm");

    std::vector<double> phi = pldaTransform_.psi();
    if (phi.size() != dimension) {
        logger_.warning("PLDA psi dimension (" + std::to_string(phi.size()) +
                        ") mismatches rho dimension (" + std::to_string(dimension) +
                        "); falling back to identity");
        // A phi of 1 has a square root of 1, so runVBx leaves the features unscaled and weighs all
        // dimensions alike.
        phi.assign(dimension, 1.0);
    }

    std::map<std::int64_t, std::int64_t> histogram;
    for (const std::int64_t label : initialClusters) {
        ++histogram[label];
    }
    // One column per distinct label, whatever the label values are; without labels there is a
    // single speaker.
    const std::size_t speakers = std::max<std::size_t>(histogram.size(), 1);
    std::string counts;
    for (const auto& [label, count] : histogram) {
        counts +=
            (counts.empty() ? "" : ", ") + std::to_string(label) + ": " + std::to_string(count);
    }
    logger_.debug("VBx warm start clusters: " + std::to_string(speakers) + " histogram: [" +
                  (counts.empty() ? ":" : counts) + "]");

    // A ragged vector or a label without a vector is outside what the
    // inference can read; it is refused below and the warm start kept.
    std::optional<std::string> refusal;
    std::vector<double> features(frames * dimension);
    for (std::size_t t = 0; t < frames; ++t) {
        if (rhoFeatures[t].size() != dimension) {
            refusal = "VBx feature vector " + std::to_string(t) + " has " +
                      std::to_string(rhoFeatures[t].size()) + " values instead of " +
                      std::to_string(dimension);
            // The rows not yet copied stay zero, but a refusal keeps runVBx from reading them.
            break;
        }
        std::copy(rhoFeatures[t].begin(), rhoFeatures[t].end(),
                  features.begin() + static_cast<std::ptrdiff_t>(t * dimension));
    }
    if (!refusal && initialClusters.size() > frames) {
        refusal = "VBx received " + std::to_string(initialClusters.size()) + " labels for " +
                  std::to_string(frames) + " feature vectors";
    }

    std::vector<double> warmStart(frames * speakers, 0.0);
    if (initialClusters.empty()) {
        std::fill(warmStart.begin(), warmStart.end(), 1.0 / static_cast<double>(speakers));
    } else {
        const auto highest = static_cast<std::int64_t>(speakers) - 1;
        const std::size_t labelled = std::min(initialClusters.size(), frames);
        // Frames beyond the last label keep an all-zero row, which the soft-max in runVBx turns
        // into a uniform one.
        for (std::size_t i = 0; i < labelled; ++i) {
            // The label itself serves as the column index, so it has to be forced into range:
            // labels 0, 5, 5 give two columns, and 5 lands in column 1. A negative label goes to
            // column 0.
            const auto column =
                static_cast<std::size_t>(std::clamp<std::int64_t>(initialClusters[i], 0, highest));
            warmStart[i * speakers + column] = 1.0;
        }
    }

    VBxResult result;
    try {
        // Thrown inside the try so that a refusal takes the same fallback as the checks in runVBx.
        if (refusal) {
            throw ASRError::processingFailed(*refusal);
        }
        // warmStart is passed as a copy, not moved, because the catch below still needs it whole.
        result = runVBx(features, static_cast<std::int64_t>(frames),
                        static_cast<std::int64_t>(dimension), phi, warmStart,
                        static_cast<std::int64_t>(speakers), config_.vbx.maxIterations,
                        config_.vbx.convergenceTolerance, config_.clustering.warmStartFa,
                        config_.clustering.warmStartFb, initSmoothing);
    } catch (const ASRError& error) {
        logger_.error(std::string("VBx failed to prepare BLAS arguments: ") + error.what());
        // This is the one-hot matrix before any smoothing, so a labelled frame keeps its full
        // weight on one speaker.
        result.gamma = std::move(warmStart);
        result.pi.assign(speakers, 1.0 / static_cast<double>(speakers));
        result.elbos.clear();
    }

    VBxOutput output;
    output.gamma = reshapeGamma(result.gamma, static_cast<std::int64_t>(frames),
                                static_cast<std::int64_t>(speakers));
    std::vector<std::int64_t> hard;
    hard.reserve(frames);
    for (const std::vector<double>& row : output.gamma) {
        // On a tie max_element returns the first maximum, so a uniform or all-zero row is given
        // speaker 0.
        const auto best = std::max_element(row.begin(), row.end());
        hard.push_back(row.size() <= 1 ? 0 : static_cast<std::int64_t>(best - row.begin()));
    }
    if (result.pi.empty()) {
        logger_.debug("VBx mixture weights unavailable");
    } else {
        // Must run before result.pi is moved into the output.
        const auto [least, most] = std::minmax_element(result.pi.begin(), result.pi.end());
        logger_.debug("VBx mixture weights – min: " + FloatText::decimal(*least) + ", max: " +
                      FloatText::decimal(*most) + ", count: " + std::to_string(result.pi.size()));
    }
    output.pi = std::move(result.pi);
    output.hardClusters = {std::move(hard)};
    output.numClusters = static_cast<std::int64_t>(speakers);
    output.elbos = std::move(result.elbos);
    return output;
}

VBxOutput VBxClustering::refineWithConstraints(
    const std::vector<std::vector<double>>& rhoFeatures,
    const std::vector<std::vector<double>>& trainingEmbeddings,
    const std::vector<std::int64_t>& initialClusters,
    const std::optional<SpeakerCountConstraints>& constraints) const {
    VBxOutput output = refine(rhoFeatures, initialClusters);
    if (!constraints) {
        return output;
    }
    const std::int64_t found = output.numClusters;
    std::int64_t target = found;
    if (found < constraints->minSpeakers) {
        target = constraints->minSpeakers;
    } else if (found > constraints->maxSpeakers) {
        target = constraints->maxSpeakers;
    } else {
        return output;
    }
    logger_.info("Speaker count " + std::to_string(found) + " outside bounds [" +
                 std::to_string(constraints->minSpeakers) + ", " +
                 std::to_string(constraints->maxSpeakers) + "]; re-clustering to " +
                 std::to_string(target));
    // No seed is passed, so the k-means state comes from the system and labels may differ between
    // runs on the same input. The iteration limit is 100.
    KMeansClustering::Result kmeans =
        KMeansClustering::clusterWithCentroids(trainingEmbeddings, target, 100, std::nullopt);
    // Only the labels, centroids and count are replaced; gamma, pi and elbos remain those of
    // refine, with one gamma column for each speaker originally found.
    output.hardClusters = {std::move(kmeans.clusters)};
    output.centroids = std::move(kmeans.centroids);
    output.numClusters = target;
    output.wasAdjusted = true;
    output.originalClusterCount = found;
    return output;
}

VBxClustering::VBxResult VBxClustering::runVBx(const std::vector<double>& features,
                                               std::int64_t frameCount, std::int64_t dimension,
                                               const std::vector<double>& phiValues,
                                               std::vector<double> initialGamma,
                                               std::int64_t speakerCount,
                                               std::int64_t maxIterations, double epsilon,
                                               double Fa, double Fb, double initSmoothing) {
    // The sizes are narrowed to the BLAS integer type further down, so each must fit 32 bits
    // first.
    if (!fitsInt32(frameCount)) {
        throw ASRError::processingFailed("VBx frame count exceeds supported range");
    }
    if (!fitsInt32(speakerCount)) {
        throw ASRError::processingFailed("VBx speaker count exceeds supported range");
    }
    if (!fitsInt32(dimension)) {
        throw ASRError::processingFailed("VBx feature dimension exceeds supported range");
    }
    // Has to precede the casts to size_t, where a negative size would wrap to a huge one. At least
    // one speaker is needed because 1 / S is taken below.
    if (frameCount < 0 || speakerCount < 1 || dimension < 0) {
        throw ASRError::processingFailed("VBx sizes must not be negative");
    }
    const auto T = static_cast<std::size_t>(frameCount);
    const auto S = static_cast<std::size_t>(speakerCount);
    const auto D = static_cast<std::size_t>(dimension);
    if (features.size() < T * D || initialGamma.size() < T * S || phiValues.size() < D) {
        throw ASRError::processingFailed("VBx buffers are shorter than their sizes");
    }
    const auto t32 = static_cast<blasint>(T);
    const auto s32 = static_cast<blasint>(S);
    const auto d32 = static_cast<blasint>(D);

    std::vector<double> gamma = std::move(initialGamma);
    // A longer buffer is accepted and cut here to exactly T × S.
    gamma.resize(T * S);
    // A negative initSmoothing skips the soft-max and uses the given weights as they are; the
    // normalisation below then makes each row sum to 1.
    if (initSmoothing >= 0) {
        for (std::size_t t = 0; t < T; ++t) {
            smoothRow(gamma.data() + t * S, S, initSmoothing);
        }
    }
    normalizeRows(gamma, T, S);
    const double uniform = 1.0 / static_cast<double>(S);
    std::vector<double> pi(S, uniform);

    std::vector<double> phi(phiValues.begin(), phiValues.begin() + static_cast<std::ptrdiff_t>(D));
    std::vector<double> scale(D);
    for (std::size_t d = 0; d < D; ++d) {
        // Keeps phi positive, so the square root is real and no dimension vanishes entirely.
        if (phi[d] <= phiFloor) {
            phi[d] = phiFloor;
        }
        scale[d] = std::sqrt(phi[d]);
    }
    std::vector<double> rho(T * D);
    std::vector<double> frameConstant(T);
    for (std::size_t t = 0; t < T; ++t) {
        double squares = 0;
        for (std::size_t d = 0; d < D; ++d) {
            const double x = features[t * D + d];
            squares += x * x;
            // Putting sqrt(phi) into the features up front lets one matrix product per iteration
            // give all the frame-by-speaker scores.
            rho[t * D + d] = x * scale[d];
        }
        // The log density of the frame under a standard normal. It is the same for all speakers,
        // so it cancels in the posteriors and affects only the ELBO.
        frameConstant[t] = -0.5 * (squares + static_cast<double>(D) * lnTwoPi);
    }

    // Fa scales the evidence from the frames and Fb the pull of the prior, so the speaker models
    // depend on their ratio.
    const double ratio = Fa / Fb;
    std::vector<double> ones(T, 1.0);
    std::vector<double> occupancy(S);
    std::vector<double> invL(S * D);
    std::vector<double> alpha(S * D);
    std::vector<double> logp(T * S);
    std::vector<double> logPi(S);
    std::vector<double> quadratic(S);
    VBxResult result;
    double previousElbo = -std::numeric_limits<double>::max();
    for (std::int64_t iteration = 0; iteration < maxIterations; ++iteration) {
        // Multiplying the transposed gamma by ones sums its columns: occupancy[s] is the soft
        // number of frames held by speaker s.
        BlasLibrary::shared().dgemv(CblasRowMajor, CblasTrans, t32, s32, 1.0, gamma.data(), s32,
                                    ones.data(), 1, 0.0, occupancy.data(), 1);
        // alpha first receives the posterior-weighted sums of the scaled features, S × D; the loop
        // below turns them into posterior means in place.
        BlasLibrary::shared().dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, s32, d32, t32, 1.0,
                                    gamma.data(), s32, rho.data(), d32, 0.0, alpha.data(), d32);
        std::fill(quadratic.begin(), quadratic.end(), 0.0);
        for (std::size_t s = 0; s < S; ++s) {
            for (std::size_t d = 0; d < D; ++d) {
                // invL is the posterior variance of a speaker coordinate. With ratio 0.5,
                // occupancy 10 and phi 2 the denominator is 11 and the variance about 0.09; a
                // speaker without frames keeps the prior, variance 1 and mean 0.
                const double denominator = 1 + ratio * occupancy[s] * phi[d];
                // Bounds the variance at 1e12 when the denominator is tiny or negative.
                const double inverse = denominator <= 1e-12 ? 1e12 : 1 / denominator;
                invL[s * D + d] = inverse;
                const double a = ratio * inverse * alpha[s * D + d];
                alpha[s * D + d] = a;
                // The expected squared coordinate is mean² plus variance; weighted by phi, it
                // becomes the speaker's penalty in the score below.
                quadratic[s] += (a * a + inverse) * phi[d];
            }
            // Uses the weights of the previous iteration. The floor turns a weight of 0 into
            // ln(1e-8) ≈ -18.4 instead of minus infinity, so such a speaker can still win frames
            // back.
            logPi[s] = std::log(std::max(pi[s], 1e-8));
        }
        BlasLibrary::shared().dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, t32, s32, d32, 1.0,
                                    rho.data(), d32, alpha.data(), d32, 0.0, logp.data(), s32);
        double logLikelihood = 0;
        for (std::size_t t = 0; t < T; ++t) {
            double* row = gamma.data() + t * S;
            const double* scores = logp.data() + t * S;
            double largest = -std::numeric_limits<double>::infinity();
            for (std::size_t s = 0; s < S; ++s) {
                // Overwrites gamma with unnormalised log posteriors, which is possible because
                // occupancy and alpha have already taken what they need from the old values.
                row[s] = Fa * (scores[s] - 0.5 * quadratic[s] + frameConstant[t]) + logPi[s];
                largest = std::max(largest, row[s]);
            }
            double total = 0;
            for (std::size_t s = 0; s < S; ++s) {
                // Scores such as -1000 and -1001 would both underflow to 0; shifted by the largest
                // they become 1 and about 0.37.
                row[s] = std::exp(row[s] - largest);
                total += row[s];
            }
            if (std::isfinite(total) && total > 0) {
                for (std::size_t s = 0; s < S; ++s) {
                    row[s] /= total;
                }
                // Adding the shift back gives the log of the unshifted sum: -1000 + ln(1.37) ≈
                // -999.69 for those two scores.
                logLikelihood += largest + std::log(total);
            } else {
                // Keeps the row a valid distribution, so one degenerate frame does not spoil the
                // column sums of the next iteration.
                std::fill(row, row + S, uniform);
                logLikelihood += largest;
            }
        }
        // The new weights are the column sums of the updated gamma, scaled to sum to 1.
        BlasLibrary::shared().dgemv(CblasRowMajor, CblasTrans, t32, s32, 1.0, gamma.data(), s32,
                                    ones.data(), 1, 0.0, pi.data(), 1);
        normalizeRows(pi, 1, S);

        double penalty = 0;
        for (std::size_t i = 0; i < S * D; ++i) {
            // A speaker still at the prior adds ln 1 - 1 - 0 = -1 per dimension, which the S × D
            // term below cancels, so only a departure from the prior costs anything.
            penalty += std::log(invL[i]) - invL[i] - alpha[i] * alpha[i];
        }
        const double elbo = logLikelihood + Fb * 0.5 * (penalty + static_cast<double>(S * D));
        result.elbos.push_back(elbo);
        // The tolerance is an absolute difference, and the first iteration has nothing to compare
        // with. The last ELBO is already recorded when the loop stops.
        if (iteration > 0 && std::abs(elbo - previousElbo) < epsilon) {
            break;
        }
        previousElbo = elbo;
    }
    // When maxIterations is 0 or less the loop is skipped, and this returns the smoothed warm
    // start with uniform weights and no ELBO values.
    result.gamma = std::move(gamma);
    result.pi = std::move(pi);
    return result;
}

std::vector<std::vector<double>> VBxClustering::reshapeGamma(const std::vector<double>& gamma,
                                                             std::int64_t frameCount,
                                                             std::int64_t speakerCount) {
    const auto columns = static_cast<std::size_t>(speakerCount);
    std::vector<std::vector<double>> rows;
    rows.reserve(static_cast<std::size_t>(frameCount));
    for (std::size_t t = 0; t < static_cast<std::size_t>(frameCount); ++t) {
        // Needs at least frameCount × speakerCount values, which both the inference result and the
        // warm-start fallback hold.
        const auto first = gamma.begin() + static_cast<std::ptrdiff_t>(t * columns);
        rows.emplace_back(first, first + static_cast<std::ptrdiff_t>(columns));
    }
    return rows;
}

} // namespace kestrune
