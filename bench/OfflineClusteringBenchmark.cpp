// Offline speaker clustering: VBx refinement against a bare loop of the same
// BLAS products and soft-max, and agglomerative clustering against the
// centroid-linkage core alone and one pass over all pairwise distances.

#include "FastClusterWrapper/FastClusterWrapper.h"
#include "Kestrune/Diarizer/Offline/Clustering/AHCClustering.h"
#include "Kestrune/Diarizer/Offline/Clustering/VBxClustering.h"
#include "Support/BenchmarkRun.h"

#include <benchmark/benchmark.h>
#include <cblas.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Times two clustering algorithms on generated data, each next to stripped-down loops that show
// how much of the time its core arithmetic needs. Inputs come from fixed seeds and are built
// before the timed loops, so the compared benchmarks see data of the same size and, for the
// agglomerative group, the same embeddings. Matrices are flat and row-major: frames by dimension
// for features, frames by speakers for assignments. The VBx pair also pins BLAS to one thread, so
// that threading does not blur the comparison.
constexpr std::size_t vbxFrames = 1000, vbxDimension = 128, vbxSpeakers = 10, vbxIterations = 20;
// 1,000 embeddings to cluster in a smoke run.
const std::size_t ahcCount = dantrel::bench::BenchmarkRun::measuredOrSmoke<std::size_t>(4000, 1000);
constexpr std::size_t ahcDimension = 256;

// The same seed gives the same values on each run of a build, so repeated measurements work on
// identical data.
std::vector<double> gaussian(std::size_t count, std::uint64_t seed) {
    std::mt19937_64 generator(seed);
    std::normal_distribution<double> normal;
    std::vector<double> values(count);
    for (double& value : values) {
        value = normal(generator);
    }
    return values;
}

// Assigns frame t wholly to speaker t % 10, so frame 23 sets entry 23 x 10 + 3 = 233. Each of the
// 10 speakers starts with 100 of the 1000 frames, and each row sums to 1.
std::vector<double> oneHotWarmStart() {
    std::vector<double> gamma(vbxFrames * vbxSpeakers, 0.0);
    for (std::size_t t = 0; t < vbxFrames; ++t) {
        gamma[t * vbxSpeakers + t % vbxSpeakers] = 1.0;
    }
    return gamma;
}

void VBxTwentyIterations(benchmark::State& state) {
    // This setting applies to the whole process, so both VBx benchmarks make the call themselves
    // and do not depend on which one runs first.
    openblas_set_num_threads(1);
    const std::vector<double> features = gaussian(vbxFrames * vbxDimension, 1);
    const std::vector<double> phi(vbxDimension, 1.5);
    const std::vector<double> warmStart = oneHotWarmStart();
    for (auto _ : state) {
        // A negative tolerance never converges, so all twenty iterations run.
        const kestrune::VBxClustering::VBxResult result =
            kestrune::VBxClustering::runVBx(features, vbxFrames, vbxDimension, phi, warmStart,
                                            vbxSpeakers, vbxIterations, -1.0, 0.07, 0.8, 7.0);
        benchmark::DoNotOptimize(result.elbos.data());
    }
}
BENCHMARK(VBxTwentyIterations)->Unit(benchmark::kMillisecond);

// The same two products, occupancy and soft-max per iteration, nothing else.
void VBxBareProducts(benchmark::State& state) {
    openblas_set_num_threads(1);
    const int T = vbxFrames, S = vbxSpeakers, D = vbxDimension;
    const std::vector<double> rho = gaussian(vbxFrames * vbxDimension, 1);
    std::vector<double> gamma(vbxFrames * vbxSpeakers);
    std::vector<double> alpha(vbxSpeakers * vbxDimension);
    std::vector<double> logp(vbxFrames * vbxSpeakers);
    std::vector<double> ones(vbxFrames, 1.0), occupancy(vbxSpeakers);
    for (auto _ : state) {
        // Starts again from the warm start, since the loop below overwrites gamma; without this,
        // later iterations would continue from an already refined assignment.
        gamma = oneHotWarmStart();
        for (std::size_t it = 0; it < vbxIterations; ++it) {
            // Multiplying the transposed gamma by a vector of ones sums its columns, which gives
            // the number of frames each speaker holds: 100 each in the first round. The zero beta
            // makes this call and the products below overwrite their outputs, so nothing has to be
            // cleared between rounds.
            cblas_dgemv(CblasRowMajor, CblasTrans, T, S, 1.0, gamma.data(), S, ones.data(), 1, 0.0,
                        occupancy.data(), 1);
            // Speakers by dimension: each row is the sum of the features weighted by that
            // speaker's assignments.
            cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, S, D, T, 1.0, gamma.data(), S,
                        rho.data(), D, 0.0, alpha.data(), D);
            for (std::size_t i = 0; i < alpha.size(); ++i) {
                // The integer division turns a flat index into its speaker row, for example 300 /
                // 128 = 2. Adding 1 keeps the divisor above zero for a speaker without frames.
                alpha[i] *= 0.01 / (1 + occupancy[i / vbxDimension]);
            }
            // Frames by speakers: the score is the dot product of a frame's features with a
            // speaker's row.
            cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, T, S, D, 1.0, rho.data(), D,
                        alpha.data(), D, 0.0, logp.data(), S);
            for (std::size_t t = 0; t < vbxFrames; ++t) {
                double largest = -INFINITY, total = 0;
                for (std::size_t s = 0; s < vbxSpeakers; ++s) {
                    largest = std::max(largest, logp[t * S + s]);
                }
                for (std::size_t s = 0; s < vbxSpeakers; ++s) {
                    // Subtracting the row's largest score makes the largest exponential exactly 1.
                    // Large scores then cannot overflow, and the total is at least 1, so the
                    // division below never meets a zero.
                    gamma[t * S + s] = std::exp(logp[t * S + s] - largest);
                    total += gamma[t * S + s];
                }
                for (std::size_t s = 0; s < vbxSpeakers; ++s) {
                    gamma[t * S + s] /= total;
                }
            }
        }
        benchmark::DoNotOptimize(gamma.data());
    }
}
BENCHMARK(VBxBareProducts)->Unit(benchmark::kMillisecond);

// An hour of meeting: 4,000 embeddings of 256 values around 12 speakers.
std::vector<std::vector<double>> meetingEmbeddings() {
    const std::vector<double> centres = gaussian(12 * ahcDimension, 2);
    const std::vector<double> noise = gaussian(ahcCount * ahcDimension, 3);
    std::vector<std::vector<double>> embeddings(ahcCount, std::vector<double>(ahcDimension));
    // Speakers take turns, so embedding 25 belongs to speaker 25 % 12 = 1. Centres and noise use
    // different seeds, and the noise is halved, so members of a group lie closer to each other
    // than to other groups.
    for (std::size_t i = 0; i < ahcCount; ++i) {
        for (std::size_t j = 0; j < ahcDimension; ++j) {
            embeddings[i][j] =
                centres[(i % 12) * ahcDimension + j] + 0.5 * noise[i * ahcDimension + j];
        }
    }
    return embeddings;
}

void AHCCluster(benchmark::State& state) {
    const std::vector<std::vector<double>> embeddings = meetingEmbeddings();
    const kestrune::AHCClustering clustering;
    for (auto _ : state) {
        const std::vector<std::int64_t> labels = clustering.cluster(embeddings, 0.6);
        benchmark::DoNotOptimize(labels.data());
    }
}
BENCHMARK(AHCCluster)->Unit(benchmark::kMillisecond);

// Scales each embedding to unit length and lays the rows end to end, so row i starts at i x 256.
// The linkage core and the distance pass both read this layout.
std::vector<double> normalisedFlat() {
    std::vector<double> flat;
    for (const std::vector<double>& row : meetingEmbeddings()) {
        double norm = 0;
        for (const double value : row) {
            norm += value * value;
        }
        for (const double value : row) {
            flat.push_back(value / std::sqrt(norm));
        }
    }
    return flat;
}

void AHCLinkageCoreAlone(benchmark::State& state) {
    const std::vector<double> flat = normalisedFlat();
    // Joining n points takes n - 1 merges, with room for four values per merge: 4000 points need
    // 15996 doubles.
    std::vector<double> linkage(4 * (ahcCount - 1));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fastcluster_compute_centroid_linkage(
            flat.data(), ahcCount, ahcDimension, linkage.data(), linkage.size()));
    }
}
BENCHMARK(AHCLinkageCoreAlone)->Unit(benchmark::kMillisecond);

// Every pair (j < i) once, each distance summed in index order, four pairs
// at a time.
void AHCOnePassOverAllDistances(benchmark::State& state) {
    const std::vector<double> flat = normalisedFlat();
    for (auto _ : state) {
        double smallest = INFINITY;
        for (std::size_t i = 1; i < ahcCount; ++i) {
            const double* x = flat.data() + i * ahcDimension;
            std::size_t j = 0;
            // Takes four earlier rows at once and leaves the remainder to the loop below. For i =
            // 6, rows 0 to 3 go through here and rows 4 and 5 through the tail. The four sums are
            // independent, so they can run side by side without changing the order of additions
            // within any of them. For 4000 rows the pass covers 7,998,000 pairs.
            for (; j + 4 <= i; j += 4) {
                const double* y = flat.data() + j * ahcDimension;
                double d0 = 0, d1 = 0, d2 = 0, d3 = 0;
                for (std::size_t k = 0; k < ahcDimension; ++k) {
                    const double a = x[k] - y[k], b = x[k] - y[ahcDimension + k];
                    const double c = x[k] - y[2 * ahcDimension + k];
                    const double e = x[k] - y[3 * ahcDimension + k];
                    d0 += a * a;
                    d1 += b * b;
                    d2 += c * c;
                    d3 += e * e;
                }
                smallest = std::min({smallest, d0, d1, d2, d3});
            }
            for (; j < i; ++j) {
                const double* y = flat.data() + j * ahcDimension;
                double d = 0;
                for (std::size_t k = 0; k < ahcDimension; ++k) {
                    d += (x[k] - y[k]) * (x[k] - y[k]);
                }
                smallest = std::min(smallest, d);
            }
        }
        // The minimum, a squared distance, is kept only so that the compiler cannot drop the
        // loops.
        benchmark::DoNotOptimize(smallest);
    }
}
BENCHMARK(AHCOnePassOverAllDistances)->Unit(benchmark::kMillisecond);

} // namespace
