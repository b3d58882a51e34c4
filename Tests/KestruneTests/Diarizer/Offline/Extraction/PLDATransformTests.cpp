/*
 * Checks how PLDATransform turns 256-value embeddings into rows of 128 values: batching, a warm-up
 * run, length checks, error reporting, cancellation and cosine scoring. A scripted model takes the
 * place of the real one; it computes a simple sum that can be predicted by hand and records the
 * row count of its runs. Tests read that record to see which predictions took place and in which
 * order. The warm-up appears there as a run of one row ahead of the first batch, so run numbers in
 * the failure tests count it too.
 */
#include "Kestrune/Diarizer/Offline/Core/OfflineDiarizationError.h"
#include "Kestrune/Diarizer/Offline/Extraction/PLDATransform.h"
#include "Kestrune/ML/MLModelError.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Support/RecordingLogSink.h"
#include "Support/ScriptedTorchModel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <stop_token>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A PldaRho stand-in: rho[i][j] = e[i][j] + e[i][128 + j], written under
// `outputName` with `rhoValues` values per row; every run's row count is kept.
struct ScriptedPlda {
    // `before` is called with the row count at the start of a run and may throw or request a stop.
    // `outputName` and `rhoValues` let a test produce a model whose output is missing or too
    // short.
    explicit ScriptedPlda(std::function<void(std::int64_t rows)> before = {},
                          std::string outputName = "rho", std::int64_t rhoValues = 128)
        : rowCounts(std::make_shared<std::vector<std::int64_t>>()) {
        // The lambda takes its own shared pointer to the counts, not `this`, so the model stays
        // usable however the ScriptedPlda object is moved or copied.
        auto counts = rowCounts;
        auto implementation = std::make_shared<test::ScriptedTorchModel>(
            [counts, before, outputName, rhoValues](const ml::TensorViewMap& inputs) {
                const ml::TensorView& embeddings = inputs.at("embeddings");
                const std::int64_t rows = embeddings.shape[0];
                // Counted before `before` is called, so a run that throws is still in the record.
                counts->push_back(rows);
                if (before) {
                    before(rows);
                }
                const auto* e = static_cast<const float*>(embeddings.data);
                std::vector<float> rho;
                for (std::int64_t i = 0; i < rows; ++i) {
                    for (std::int64_t j = 0; j < rhoValues; ++j) {
                        // The modulo keeps both reads inside the row of 256 values even if
                        // `rhoValues` is larger than 128.
                        rho.push_back(e[i * 256 + j % 128] + e[i * 256 + 128 + j % 128]);
                    }
                }
                ml::TensorBufferMap outputs;
                outputs.emplace(outputName, test::buffer<float>({rows, rhoValues}, rho));
                return outputs;
            });
        ml::MLModelDescription description;
        // The shape ranges allow 1 to 32 rows of exactly 256 values, which is where the batch size
        // of 32 in the tests comes from.
        description.inputs.push_back(
            {"embeddings", ml::MLMultiArrayDataType::float32, {1, 256}, {{1, 32}, {256, 256}}});
        // The declared shape stays at 128 values even if `rhoValues` differs, so a short output
        // shows up in the data and not in the description.
        description.outputs.push_back({outputName, ml::MLMultiArrayDataType::float32, {1, 128}});
        model.emplace(test::scriptedModel("PldaRho", std::move(description), implementation));
    }

    std::shared_ptr<std::vector<std::int64_t>> rowCounts;
    std::optional<ml::MLModel> model;
};

// Embedding i: value i at index 0, value 0.5 at index 128 + 1, zeros elsewhere.
std::vector<std::vector<float>> embeddings(std::size_t count) {
    std::vector<std::vector<float>> list(count, std::vector<float>(256, 0.0f));
    for (std::size_t i = 0; i < count; ++i) {
        list[i][0] = float(i);
        list[i][129] = 0.5f;
    }
    return list;
}

// Returns a copy of the error so that a test can look at its case and message. Other exception
// types pass through, and a run that ends normally raises a logic_error, which fails the test.
OfflineDiarizationError offlineError(const std::function<void()>& run) {
    try {
        run();
    } catch (const OfflineDiarizationError& error) {
        return error;
    }
    throw std::logic_error("no OfflineDiarizationError");
}

TEST(PLDATransformTests, EmptyListRunsNothing) {
    const ScriptedPlda plda;
    const PLDATransform transform(*plda.model, {1.0, 2.0});
    // The type is spelt out because transform takes either a list of embeddings or a single one,
    // and a bare pair of braces would not say which is meant.
    EXPECT_TRUE(transform.transform(std::vector<std::vector<float>>{}).empty());
    EXPECT_TRUE(plda.rowCounts->empty());
    EXPECT_THAT(transform.psi(), ElementsAre(1.0, 2.0));
}

TEST(PLDATransformTests, ThirtyThreeEmbeddingsGoAsBatchesOfThirtyTwoAndOne) {
    const ScriptedPlda plda;
    const PLDATransform transform(*plda.model, {});
    const std::vector<std::vector<double>> rows = transform.transform(embeddings(33));
    // 33 embeddings split into 32 + 1; the leading 1 is the warm-up, whose row must not appear in
    // the result.
    EXPECT_THAT(*plda.rowCounts, ElementsAre(1, 32, 1)); // warm-up first
    ASSERT_EQ(rows.size(), 33u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        ASSERT_EQ(rows[i].size(), 128u);
        // Value i at index 0 is added to the zero at index 128, which gives i. Index 1 receives 0
        // + 0.5 from index 129. Row 32 comes from the second batch, so the check also covers the
        // order across batches.
        EXPECT_DOUBLE_EQ(rows[i][0], double(i));
        EXPECT_DOUBLE_EQ(rows[i][1], 0.5);
        EXPECT_DOUBLE_EQ(rows[i][2], 0.0);
    }
}

TEST(PLDATransformTests, WrongLengthsFailBeforeAnyPrediction) {
    const ScriptedPlda plda;
    const PLDATransform transform(*plda.model, {});
    std::vector<std::vector<float>> list = embeddings(4);
    // The faulty entry is the third of four, so the whole list has to be checked before the first
    // batch is built.
    list[2].resize(255);
    EXPECT_EQ(offlineError([&] { transform.transform(list); }).what(),
              std::string("Invalid configuration: Expected 256-dim embeddings, got 255"));
    const std::vector<float> single(300, 0.0f);
    const OfflineDiarizationError error = offlineError([&] { transform.transform(single); });
    EXPECT_EQ(error.errorCase(), OfflineDiarizationError::Case::invalidConfiguration);
    EXPECT_EQ(error.message(), "Expected 256-dim embedding, got 300");
    // The warm-up did not run either: neither construction nor a refused input reaches the model.
    EXPECT_TRUE(plda.rowCounts->empty());
}

TEST(PLDATransformTests, SingleEmbeddingGivesItsRow) {
    const ScriptedPlda plda;
    const PLDATransform transform(*plda.model, {});
    // The temporary list lives until the end of this full expression, so the span stays valid for
    // the call but could not be kept for later.
    const std::vector<double> row = transform.transform(std::span<const float>(embeddings(4)[3]));
    ASSERT_EQ(row.size(), 128u);
    EXPECT_DOUBLE_EQ(row[0], 3.0);
}

TEST(PLDATransformTests, FailingWarmUpIsOnlyLogged) {
    const auto log = test::RecordingLogSink::install();
    int runs = 0;
    const ScriptedPlda plda([&](std::int64_t) {
        // Run 1 is the warm-up. The real batch is run 2 and succeeds, so both rows arrive although
        // the warm-up failed.
        if (++runs == 1) {
            throw std::runtime_error("cold");
        }
    });
    const PLDATransform transform(*plda.model, {});
    EXPECT_EQ(transform.transform(embeddings(2)).size(), 2u);
    const std::vector<std::string> messages = log.sink().messages("OfflinePLDA");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], testing::StartsWith("PLDA warmup skipped due to error: "));
    EXPECT_THAT(messages[0], HasSubstr("cold"));
}

TEST(PLDATransformTests, FailingBatchPredictionIsPassedOn) {
    int runs = 0;
    const ScriptedPlda plda([&](std::int64_t) {
        // 40 embeddings give a warm-up, a batch of 32 and a batch of 8. Run 3 is the last batch,
        // so the error arrives after one batch has already succeeded, and no partial result is
        // returned.
        if (++runs == 3) {
            throw std::runtime_error("lost");
        }
    });
    const PLDATransform transform(*plda.model, {});
    EXPECT_THROW(transform.transform(embeddings(40)), ml::MLModelError);
}

TEST(PLDATransformTests, MissingOrShortRhoIsAProcessingFailure) {
    // The model runs without error but writes its result under another name, so the lookup of
    // `rho` is what fails.
    const ScriptedPlda other({}, "projection");
    EXPECT_EQ(
        offlineError([&] { PLDATransform(*other.model, {}).transform(embeddings(1)); }).message(),
        "PldaRho model did not produce rho output");
    const ScriptedPlda shortRho({}, "rho", 100);
    // Two rows of 100 values make 200, while two rows of 128 need 256. The figures show that the
    // error comes from the batch and not from the warm-up, which has just one row.
    EXPECT_EQ(offlineError([&] {
                  PLDATransform(*shortRho.model, {}).transform(embeddings(2));
              }).message(),
              "PldaRho output holds 200 values, 256 needed");
}

TEST(PLDATransformTests, StopIsSeenBeforeEachBatch) {
    std::stop_source stop;
    const ScriptedPlda plda([&](std::int64_t rows) {
        // The stop is requested while the batch of 32 is running. That batch still completes, and
        // the remaining 8 embeddings are never predicted because the token is looked at before the
        // next batch.
        if (rows == 32) {
            stop.request_stop();
        }
    });
    const PLDATransform transform(*plda.model, {});
    EXPECT_THROW(transform.transform(embeddings(40), stop.get_token()), CancellationError);
    EXPECT_THAT(*plda.rowCounts, ElementsAre(1, 32));
}

TEST(PLDATransformTests, CopiesShareTheWarmUpBuffer) {
    const ScriptedPlda plda;
    const PLDATransform transform(*plda.model, {});
    const PLDATransform copy = transform;
    // Equality here means that copying a transform does not create a second memory optimizer.
    EXPECT_EQ(copy.memoryOptimizer(), transform.memoryOptimizer());
}

TEST(PLDATransformTests, ScoreIsTheCosineOfTwoFullVectors) {
    std::vector<double> a(128, 0.0);
    a[0] = 3;
    a[1] = 4;
    std::vector<double> b(128, 0.0);
    b[0] = 4;
    b[1] = 3;
    EXPECT_NEAR(PLDATransform::score(a, a), 1.0, 1e-12);
    // The dot product is 3 * 4 + 4 * 3 = 24 and both lengths are 5, so the cosine is 24 / 25.
    EXPECT_NEAR(PLDATransform::score(a, b), 24.0 / 25.0, 1e-12);
    // A zero vector has no direction; the score is 0 and not the NaN that a division by its length
    // would give.
    EXPECT_EQ(PLDATransform::score(a, std::vector<double>(128, 0.0)), 0.0);
    // Both vectors must hold exactly 128 values. Equal lengths of 127 or 129 are not enough, and
    // the answer is 0 instead of an exception.
    EXPECT_EQ(PLDATransform::score(std::vector<double>(127, 1.0), std::vector<double>(127, 1.0)),
              0.0);
    EXPECT_EQ(PLDATransform::score(std::vector<double>(128, 1.0), std::vector<double>(129, 1.0)),
              0.0);
    EXPECT_EQ(PLDATransform::score(std::vector<double>(129, 1.0), std::vector<double>(129, 1.0)),
              0.0);
}

} // namespace
} // namespace kestrune
