/*
 * Exercises the refinement of a warm-start labeling into soft assignments, mixture weights and
 * ELBO values, and the k-means step that follows when the speaker count breaks its constraints.
 * refine() prepares the input, smooths the labels and iterates through runVBx;
 * refineWithConstraints() runs the same refinement first and re-clusters only if needed. Bad input
 * does not surface as an exception from refine(): it falls back to the warm start and logs under
 * "OfflineVBx". The closing test repeats the whole inference in numpy.
 */
#include "Kestrune/Diarizer/Offline/Clustering/VBxClustering.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "PythonReference.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Matrix = std::vector<std::vector<double>>;

// psi should have as many values as the feature rows have columns; otherwise refine() uses
// identity in its place, as APsiOfAnotherLengthFallsBackToIdentity shows.
VBxClustering makeClustering(std::vector<double> psi, OfflineDiarizerConfig config = {}) {
    // The model is never run: VBx reads psi only.
    return VBxClustering(
        config, PLDATransform(test::scriptedModel("PldaRho", {}, nullptr), std::move(psi)));
}

// With 0 iterations the output is the smoothed warm start itself, which lets tests look at it
// before any inference.
OfflineDiarizerConfig withIterations(std::int64_t iterations) {
    OfflineDiarizerConfig config;
    config.vbx.maxIterations = iterations;
    return config;
}

// Frames 0 and 1 lie close together and frame 2 points the other way, so the labels {0, 0, 1} are
// a natural split.
const Matrix threeFrames{{1.0, 0.5}, {0.9, 0.4}, {-1.0, 0.2}};

TEST(VBxClusteringTests, EmptyInputs) {
    const auto installation = test::RecordingLogSink::install();
    const VBxClustering clustering = makeClustering({1, 1});
    EXPECT_EQ(clustering.refine({}, {}), VBxOutput{});
    // No frames at all is an ordinary case and stays silent. Frames without values give the same
    // default output but leave a message.
    EXPECT_THAT(installation.sink().messages("OfflineVBx"), IsEmpty());
    EXPECT_EQ(clustering.refine({{}, {}}, {0, 1}), VBxOutput{});
    EXPECT_THAT(installation.sink().messages("OfflineVBx"),
                ElementsAre("VBx received empty feature vectors"));
}

TEST(VBxClusteringTests, TheWarmStartIsSmoothedBeforeIterating) {
    const VBxOutput output =
        makeClustering({2, 3}, withIterations(0)).refine(threeFrames, {0, 0, 1});
    // Smoothing is a softmax over 7 times the one-hot label. With two speakers the chosen one gets
    // e^7 / (e^7 + 1) ≈ 1096.63 / 1097.63 ≈ 0.99909 and the other the small rest, so later
    // iterations can still move a frame.
    const double high = std::exp(7.0) / (std::exp(7.0) + 1);
    ASSERT_EQ(output.gamma.size(), 3u);
    EXPECT_NEAR(output.gamma[0][0], 0.99909, 1e-5);
    EXPECT_DOUBLE_EQ(output.gamma[0][0], high);
    EXPECT_DOUBLE_EQ(output.gamma[1][0], high);
    EXPECT_DOUBLE_EQ(output.gamma[2][1], high);
    // Mixture weights start even at 1 / speakers and do not follow the label counts, which here
    // are 2 and 1.
    EXPECT_THAT(output.pi, ElementsAre(0.5, 0.5));
    EXPECT_THAT(output.elbos, IsEmpty());
    EXPECT_THAT(output.hardClusters, ElementsAre(ElementsAre(0, 0, 1)));
    EXPECT_EQ(output.numClusters, 2);
    EXPECT_FALSE(output.wasAdjusted);
    // refine() itself leaves centroids empty; the constraint test below shows them filled after
    // re-clustering.
    EXPECT_THAT(output.centroids, IsEmpty());
}

TEST(VBxClusteringTests, OneSpeakerTakesEverything) {
    const VBxOutput output = makeClustering({2, 3}).refine(threeFrames, {4, 4, 4});
    // The number of columns is the number of distinct labels, not the highest label plus one, so
    // {4, 4, 4} gives one column. Normalising a single column yields exactly 1, which allows an
    // exact comparison.
    EXPECT_EQ(output.gamma, (Matrix{{1}, {1}, {1}}));
    EXPECT_THAT(output.pi, ElementsAre(1.0));
    EXPECT_THAT(output.hardClusters, ElementsAre(ElementsAre(0, 0, 0)));
    EXPECT_EQ(output.numClusters, 1);
}

TEST(VBxClusteringTests, LabelsAreClampedIntoTheSpeakerColumns) {
    const auto installation = test::RecordingLogSink::install();
    const VBxOutput output =
        makeClustering({2, 3}, withIterations(0)).refine({{1, 0}, {0, 1}}, {0, 5});
    // Labels 0 and 5 are two distinct values and make two columns, so 5 is clamped to column 1.
    // The histogram in the log still shows the raw label 5.
    EXPECT_EQ(output.numClusters, 2);
    EXPECT_THAT(output.hardClusters, ElementsAre(ElementsAre(0, 1)));
    EXPECT_THAT(installation.sink().messages("OfflineVBx"),
                ElementsAre("VBx warm start clusters: 2 histogram: [0: 1, 5: 1]",
                            "VBx mixture weights – min: 0.5, max: 0.5, count: 2"));
}

TEST(VBxClusteringTests, APsiOfAnotherLengthFallsBackToIdentity) {
    const auto installation = test::RecordingLogSink::install();
    const Matrix features(4, std::vector<double>(64, 0.25));
    // The psi values are 5.0 on purpose: if any part of the wrongly sized vector were used, the
    // result would depart from the run with 64 ones.
    const VBxOutput fallback =
        makeClustering(std::vector<double>(128, 5.0)).refine(features, {0, 1, 0, 1});
    const VBxOutput identity =
        makeClustering(std::vector<double>(64, 1.0)).refine(features, {0, 1, 0, 1});
    // Compares the complete outputs, including the ELBO values.
    EXPECT_EQ(fallback, identity);
    EXPECT_THAT(installation.sink().messages("OfflineVBx"),
                Contains("PLDA psi dimension (128) mismatches rho dimension (64); falling back to "
                         "identity"));
}

TEST(VBxClusteringTests, StopsOnTheFirstSmallChangeAfterTheFirstIteration) {
    OfflineDiarizerConfig config = withIterations(50);
    const VBxOutput converged = makeClustering({2, 3}, config).refine(threeFrames, {0, 0, 1});
    // At least two values are needed before last − 1 is used as an index, and fewer than 50 shows
    // that the tolerance ended the run, not the iteration limit.
    ASSERT_GE(converged.elbos.size(), 2u);
    ASSERT_LT(converged.elbos.size(), 50u);
    const std::size_t last = converged.elbos.size() - 1;
    // 1e-4 stands for the convergence tolerance, which config still holds at its default here;
    // changing that default means changing these checks.
    EXPECT_LT(std::abs(converged.elbos[last] - converged.elbos[last - 1]), 1e-4);
    // Every earlier change must be at or above the tolerance, or the run should have ended sooner.
    for (std::size_t i = 1; i < last; ++i) {
        EXPECT_GE(std::abs(converged.elbos[i] - converged.elbos[i - 1]), 1e-4);
    }
    // A huge tolerance still runs two iterations.
    config.vbx.convergenceTolerance = 1e300;
    // The first iteration has no earlier ELBO to be compared with, so the second is the earliest
    // that can stop the run.
    EXPECT_EQ(makeClustering({2, 3}, config).refine(threeFrames, {0, 0, 1}).elbos.size(), 2u);
}

TEST(VBxClusteringTests, InputsOutsideTheInterfaceKeepTheWarmStart) {
    struct Case {
        Matrix features;
        std::vector<std::int64_t> labels;
        std::string message;
    };
    // The length of the first row sets the expected width; the cases are a row that is too long,
    // one that is too short, and more labels than frames.
    const std::vector<Case> cases{
        {{{1, 0}, {0, 1, 2}, {1, 1}},
         {0, 1, 1},
         "VBx failed to prepare BLAS arguments: ASR processing failed: VBx feature vector 1 has 3 "
         "values instead of 2"},
        {{{1, 0}, {0}, {1, 1}},
         {0, 1, 1},
         "VBx failed to prepare BLAS arguments: ASR processing failed: VBx feature vector 1 has 1 "
         "values instead of 2"},
        {{{1, 0}, {0, 1}, {1, 1}},
         {0, 1, 1, 0, 1},
         "VBx failed to prepare BLAS arguments: ASR processing failed: VBx received 5 labels for 3 "
         "feature vectors"},
    };
    for (const Case& c : cases) {
        const auto installation = test::RecordingLogSink::install();
        const VBxOutput output = makeClustering({1, 1}).refine(c.features, c.labels);
        // The values are exactly 1 and 0, not the smoothed 0.99909, because preparation fails
        // before smoothing. With five labels for three frames, only the first three are used.
        EXPECT_EQ(output.gamma, (Matrix{{1, 0}, {0, 1}, {0, 1}}));
        EXPECT_THAT(output.pi, ElementsAre(0.5, 0.5));
        EXPECT_THAT(output.elbos, IsEmpty());
        EXPECT_THAT(output.hardClusters, ElementsAre(ElementsAre(0, 1, 1)));
        EXPECT_THAT(installation.sink().messages("OfflineVBx"), Contains(c.message));
    }
}

TEST(VBxClusteringTests, RangeFailuresNameTheFirstQuantity) {
    const std::vector<double> none;
    // Returns the error text, or "no error" if nothing is thrown, so a missing exception fails the
    // comparison with a readable value.
    const auto message = [&](std::int64_t t, std::int64_t s, std::int64_t d) {
        try {
            // runVBx takes the dimension before the speaker count, unlike this helper, whose
            // parameters follow the order in which the ranges are checked.
            VBxClustering::runVBx(none, t, d, none, none, s, 1, 1e-4, 0.07, 0.8, 7.0);
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
            return std::string(error.what());
        }
        return std::string("no error");
    };
    // 2^31 is one more than the largest signed 32-bit integer.
    const std::int64_t big = std::int64_t{1} << 31;
    // All three sizes are too large and all buffers are empty, yet the frame count is reported.
    // The ranges are thus checked before the buffer lengths, in the order frames, speakers,
    // dimension.
    EXPECT_EQ(message(big, big, big),
              "ASR processing failed: VBx frame count exceeds supported range");
    EXPECT_EQ(message(1, big, big),
              "ASR processing failed: VBx speaker count exceeds supported range");
    EXPECT_EQ(message(1, 1, big),
              "ASR processing failed: VBx feature dimension exceeds supported range");
    // Sizes that fit but buffers that do not hold them are refused, not read.
    EXPECT_THAT(message(4, 2, 3), HasSubstr("shorter"));
}

TEST(VBxClusteringTests, SpeakerCountConstraintsReclusterWithKMeans) {
    const auto installation = test::RecordingLogSink::install();
    const VBxClustering clustering = makeClustering({2, 3});
    // Rows 0 and 2 form one pair and rows 1 and 3 another, in training as well as in rho. Both
    // matrices describe the same frames but may differ in width.
    const Matrix training{{1, 0, 0}, {0, 1, 0}, {0.9, 0.1, 0}, {0.1, 0.9, 0}};
    const Matrix rho{{1, 0}, {0, 1}, {0.9, 0.1}, {0.1, 0.9}};
    // Identical labels give a single column, so the refinement alone cannot arrive at two
    // speakers.
    const VBxOutput single = clustering.refine(rho, {0, 0, 0, 0});
    // A count of 1 lies below the range 2 to 4, so the nearest bound, 2, becomes the target.
    const VBxOutput adjusted = clustering.refineWithConstraints(
        rho, training, {0, 0, 0, 0}, SpeakerCountConstraints{std::nullopt, 2, 4});
    EXPECT_TRUE(adjusted.wasAdjusted);
    EXPECT_EQ(adjusted.originalClusterCount, 1);
    EXPECT_EQ(adjusted.numClusters, 2);
    ASSERT_EQ(adjusted.hardClusters.size(), 1u);
    const std::vector<std::int64_t>& labels = adjusted.hardClusters[0];
    ASSERT_EQ(labels.size(), 4u);
    // Only the pairing is checked, since the label numbers depend on how k-means starts.
    EXPECT_EQ(labels[0], labels[2]);
    EXPECT_EQ(labels[1], labels[3]);
    EXPECT_NE(labels[0], labels[1]);
    EXPECT_EQ(adjusted.centroids.size(), 2u);
    // Re-clustering replaces the labels and centroids but keeps the soft results of the first
    // pass. gamma therefore still has one column while numClusters is 2, so the new labels must
    // not be used as column indices into it.
    EXPECT_EQ(adjusted.gamma, single.gamma);
    EXPECT_EQ(adjusted.pi, single.pi);
    EXPECT_EQ(adjusted.elbos, single.elbos);
    EXPECT_THAT(installation.sink().messages("OfflineVBx"),
                Contains("Speaker count 1 outside bounds [2, 4]; re-clustering to 2"));

    const VBxOutput three = clustering.refine(threeFrames, {0, 1, 2});
    // Three speakers already fit the range 2 to 4, so the output must equal the plain refinement
    // in every field, with no adjustment marked.
    EXPECT_EQ(clustering.refineWithConstraints(threeFrames, training, {0, 1, 2},
                                               SpeakerCountConstraints{std::nullopt, 2, 4}),
              three);
    // Without constraints the refinement is passed through in the same way.
    EXPECT_EQ(clustering.refineWithConstraints(threeFrames, training, {0, 1, 2}, std::nullopt),
              three);
    // The other direction: three speakers exceed an exact count of 2 and are reduced, with the
    // earlier count kept in originalClusterCount.
    const VBxOutput fewer = clustering.refineWithConstraints(threeFrames, training, {0, 1, 2},
                                                             SpeakerCountConstraints{2, 2, 2});
    EXPECT_EQ(fewer.numClusters, 2);
    EXPECT_EQ(fewer.originalClusterCount, 3);
}

// gamma, pi and every ELBO against a direct numpy transcription of the
// inference on random data.
TEST(VBxClusteringTests, MatchesAnIndependentComputation) {
    // Reads sizes, constants, features, psi and labels in that order. It smooths the one-hot
    // labels, then alternates between the speaker terms and the frame probabilities. The row
    // maximum m is subtracted before exp so that it cannot overflow, and is added back in the
    // log-likelihood. The floors of 1e-12 on psi and 1e-8 on the weights, and the stop from the
    // second iteration on, belong to the comparison: a change to any of them in the C++ code needs
    // the same change here.
    const std::string script = R"(
import sys
import numpy as np
data = sys.stdin.read().split()
T, D, S, iters = (int(v) for v in data[:4])
Fa, Fb, eps = (float(v) for v in data[4:7])
values = np.array([float(v) for v in data[7:]])
X = values[:T * D].reshape(T, D)
phi = values[T * D:T * D + D]
labels = values[T * D + D:].astype(int)
gamma = np.zeros((T, S)); gamma[np.arange(T), labels] = 1.0
z = 7.0 * gamma; z -= z.max(axis=1, keepdims=True); e = np.exp(z)
gamma = e / e.sum(axis=1, keepdims=True)
pi = np.full(S, 1.0 / S)
phi = np.maximum(phi, 1e-12)
rho = X * np.sqrt(phi)
G = -0.5 * ((X ** 2).sum(axis=1) + D * 1.8378770664093453)
elbos = []; prev = -1.7976931348623157e308
for it in range(iters):
    N = gamma.sum(axis=0)
    invL = 1.0 / (1.0 + (Fa / Fb) * N[:, None] * phi[None, :])
    alpha = (Fa / Fb) * invL * (gamma.T @ rho)
    q = ((alpha ** 2 + invL) * phi).sum(axis=1)
    logp = Fa * (rho @ alpha.T - 0.5 * q[None, :] + G[:, None])
    z = logp + np.log(np.maximum(pi, 1e-8))[None, :]
    m = z.max(axis=1, keepdims=True)
    e = np.exp(z - m); Z = e.sum(axis=1, keepdims=True)
    gamma = e / Z
    LL = float((m[:, 0] + np.log(Z[:, 0])).sum())
    pi = gamma.sum(axis=0); pi = pi / pi.sum()
    elbo = LL + Fb * 0.5 * (np.log(invL).sum() - invL.sum() - (alpha ** 2).sum() + S * D)
    elbos.append(elbo)
    if it > 0 and abs(elbo - prev) < eps:
        break
    prev = elbo
print(len(elbos), ' '.join(repr(float(v)) for v in elbos))
print(' '.join(repr(float(v)) for v in gamma.ravel()))
print(' '.join(repr(float(v)) for v in pi))
)";
    constexpr std::size_t T = 200, D = 128, S = 7;
    std::mt19937_64 generator(20261217);
    std::normal_distribution<double> normal;
    std::uniform_real_distribution<double> uniform(0.05, 4.0);
    std::uniform_int_distribution<std::int64_t> label(0, S - 1);
    Matrix features(T, std::vector<double>(D));
    std::vector<double> psi(D);
    std::vector<std::int64_t> labels(T);
    for (std::size_t t = 0; t < T; ++t) {
        // The first seven frames take labels 0 to 6, so all S speakers are sure to occur. Since
        // columns are counted from distinct labels, a missing one would leave gamma narrower than
        // the S given to the script.
        labels[t] = t < S ? static_cast<std::int64_t>(t) : label(generator);
        for (double& value : features[t]) {
            // The shift depends on the label modulo 3, giving 0, 0.8 or 1.6. Speakers 0, 3 and 6
            // thus share a mean, so the labels are not cleanly separated and the inference has
            // real work to do.
            value = normal(generator) + 0.8 * static_cast<double>(labels[t] % 3);
        }
    }
    for (double& value : psi) {
        value = uniform(generator);
    }
    // 40 must match the iteration count written to the script below.
    OfflineDiarizerConfig config = withIterations(40);
    std::ostringstream input;
    input << std::setprecision(17) << T << ' ' << D << ' ' << S << ' ' << 40 << ' '
          << config.clustering.warmStartFa << ' ' << config.clustering.warmStartFb << ' '
          << config.vbx.convergenceTolerance << '\n';
    // Features row by row, then psi, then labels: the script slices one flat list by position, so
    // this order is fixed.
    for (const std::vector<double>& row : features) {
        for (const double value : row) {
            input << value << ' ';
        }
    }
    for (const double value : psi) {
        input << value << ' ';
    }
    for (const std::int64_t value : labels) {
        input << value << ' ';
    }
    const std::optional<std::string> output = test::runPythonReference(script, input.str());
    if (!output) {
        GTEST_SKIP() << "python3 with numpy is missing; scripts/setup.sh installs it";
    }
    const VBxOutput result = makeClustering(psi, config).refine(features, labels);
    std::istringstream reference(*output);
    std::size_t elboCount = 0;
    reference >> elboCount;
    // Equal counts mean that both sides stopped at the same iteration. This has to hold before
    // reading on, or the following numbers would be matched with the wrong fields.
    ASSERT_EQ(result.elbos.size(), elboCount);
    ASSERT_GE(elboCount, 2u);
    for (const double elbo : result.elbos) {
        double expected = 0;
        reference >> expected;
        // The tolerance is relative because the ELBO sums over all 200 frames of 128 values and
        // can be large.
        EXPECT_NEAR(elbo, expected, 1e-9 * std::abs(expected));
    }
    for (const std::vector<double>& row : result.gamma) {
        for (const double value : row) {
            double expected = 0;
            reference >> expected;
            // gamma is read row by row, as numpy's ravel printed it. Its values lie between 0 and
            // 1, so an absolute tolerance is enough.
            EXPECT_NEAR(value, expected, 1e-9);
        }
    }
    for (const double value : result.pi) {
        double expected = 0;
        reference >> expected;
        EXPECT_NEAR(value, expected, 1e-9);
    }
}

} // namespace
} // namespace kestrune
