/*
 * Pins down the array helpers around the streaming models: joining a mel chunk with cached frames
 * into a fixed window, cutting single frames out of encoder and decoder output, finding the
 * largest logit, and wrapping audio samples. Inputs hold values computed from their row and frame,
 * so an expected number tells which element was copied. Several sources are stored frame by frame
 * with matching strides, which exposes code that assumes row-major storage. The failure tests fix
 * which malformed inputs are refused and with what message.
 */
#include "Kestrune/ASR/Parakeet/Streaming/NemotronChunkArrays.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
namespace Arrays = NemotronChunkArrays;

// [1, rows, frames] holding 1000 + 10 f + t at (f, t).
MLMultiArray melOf(std::int64_t rows, std::int64_t frames) {
    MLMultiArray mel({1, rows, frames}, MLMultiArrayDataType::float32);
    for (std::int64_t f = 0; f < rows; ++f) {
        for (std::int64_t t = 0; t < frames; ++t) {
            mel.setValue(f * frames + t, static_cast<double>(1000 + 10 * f + t));
        }
    }
    return mel;
}

// Computes the row-major index for a batch of one: in an array of 4 frames, (1, 3) is index 7.
// This is the logical index, so it also suits arrays with other strides.
double at(const MLMultiArray& array, std::int64_t f, std::int64_t t) {
    return array.value(f * array.shape()[2] + t);
}

TEST(NemotronChunkArraysTests, LongMelFillsTheWindowAndCachesItsOwnLastFrames) {
    // Two rows, nine cached frames, a window of 121 frames. That leaves room for 112 new frames,
    // one fewer than the mel below has; its third row is surplus too and is dropped.
    const Arrays::MelWindowGeometry geometry{2, 9, 121};
    const MLMultiArray mel = melOf(3, 113);

    const MLMultiArray first = Arrays::prependMelCache(mel, std::nullopt, geometry);
    EXPECT_EQ(first.shape(), (std::vector<std::int64_t>{1, 2, 121}));
    // Without a cache the first nine frames are zeros, so the mel starts at frame 9 either way.
    for (std::int64_t t = 0; t < 9; ++t) {
        EXPECT_EQ(at(first, 1, t), 0) << t;
    }
    EXPECT_EQ(at(first, 0, 9), 1000);
    // The last window frame, 120, holds mel frame 120 - 9 = 111; mel frame 112 no longer fits.
    EXPECT_EQ(at(first, 1, 120), 1000 + 10 + 111);

    const MLMultiArray cache = Arrays::extractMelCache(mel, geometry);
    EXPECT_EQ(cache.shape(), (std::vector<std::int64_t>{1, 2, 9}));
    // The cache is taken from the end of the mel, not of the window: frames 113 - 9 = 104 to 112,
    // so the frame that did not fit is kept here.
    EXPECT_EQ(at(cache, 0, 0), 1000 + 104);
    EXPECT_EQ(at(cache, 1, 8), 1000 + 10 + 112);

    // Cached frames fill 0 to 8, the five new ones 9 to 13, and the rest of the window is zero.
    const MLMultiArray next = Arrays::prependMelCache(melOf(2, 5), cache, geometry);
    EXPECT_EQ(at(next, 1, 0), 1000 + 10 + 104);
    EXPECT_EQ(at(next, 1, 8), 1000 + 10 + 112);
    EXPECT_EQ(at(next, 1, 9), 1000 + 10);
    EXPECT_EQ(at(next, 1, 13), 1000 + 10 + 4);
    EXPECT_EQ(at(next, 1, 14), 0);
    EXPECT_EQ(at(next, 1, 120), 0);
}

TEST(NemotronChunkArraysTests, ShortMelIsCachedWhole) {
    const MLMultiArray cache = Arrays::extractMelCache(melOf(2, 4), {2, 9, 121});
    // With fewer frames than the cache may hold, the result is just shorter; it is not padded to
    // nine.
    EXPECT_EQ(cache.shape(), (std::vector<std::int64_t>{1, 2, 4}));
    EXPECT_EQ(at(cache, 1, 3), 1013);
}

TEST(NemotronChunkArraysTests, CacheWiderThanTheWindowIsCutToIt) {
    const MLMultiArray window =
        Arrays::prependMelCache(melOf(2, 4), melOf(2, 12), Arrays::MelWindowGeometry{2, 9, 6});
    EXPECT_EQ(window.shape(), (std::vector<std::int64_t>{1, 2, 6}));
    // The window keeps the start of the cache: 1015 is its frame 5. The mel has frames 0 to 3 only
    // and gets no room at all.
    EXPECT_EQ(at(window, 1, 5), 1015);
}

TEST(NemotronChunkArraysTests, NonContiguousSourcesAreReadThroughTheirStrides) {
    // [1, 3, 2] stored frame-major: element (f, t) lies at t * 3 + f.
    auto memory = std::shared_ptr<std::byte>(new std::byte[6 * sizeof(float)],
                                             std::default_delete<std::byte[]>());
    auto* values = reinterpret_cast<float*>(memory.get());
    for (int t = 0; t < 2; ++t) {
        for (int f = 0; f < 3; ++f) {
            // Leaves 0, 10, 20, 1, 11, 21 in memory, whereas row-major order would be 0, 1, 10,
            // 11, 20, 21.
            values[t * 3 + f] = static_cast<float>(10 * f + t);
        }
    }
    const MLMultiArray encoded(memory, 6 * sizeof(float), {1, 3, 2}, MLMultiArrayDataType::float32,
                               {6, 1, 3});

    // Frame 1 across the three rows is 1, 11, 21.
    const MLMultiArray step = Arrays::extractEncoderStep(encoded, 1);
    EXPECT_EQ(step.shape(), (std::vector<std::int64_t>{1, 3, 1}));
    EXPECT_EQ(step.value(0), 1);
    EXPECT_EQ(step.value(2), 21);
    // Frames 0 and 1 exist. This helper reports a bad index as std::out_of_range, unlike the fill
    // and projection helpers tested further down, which throw ASRError.
    EXPECT_THROW(Arrays::extractEncoderStep(encoded, 2), std::out_of_range);

    const MLMultiArray slice = Arrays::sliceDecoderOutput(encoded);
    // Index 1 is row 1 of frame 0. In the unsliced array index 1 would be (0, 1), which holds 1.
    EXPECT_EQ(slice.value(1), 10);

    // One empty cache frame comes first, so source frames 0 and 1 land in window frames 1 and 2.
    const MLMultiArray window = Arrays::prependMelCache(encoded, std::nullopt, {3, 1, 3});
    EXPECT_EQ(at(window, 2, 1), 20);
    EXPECT_EQ(at(window, 2, 2), 21);
    // The largest value, 21 at (2, 1), has index 5 both logically (2 * 2 + 1) and in memory (1 * 3
    // + 2), so this line does not tell the two orders apart.
    EXPECT_EQ(Arrays::argMax(encoded, "x"), 5);
}

TEST(NemotronChunkArraysTests, ArgMaxTakesTheFirstLargestOfAllElements) {
    MLMultiArray logits({1, 2, 3}, MLMultiArrayDataType::float32);
    for (std::int64_t index = 0; index < 6; ++index) {
        // The tie spans both rows, (0, 2) and (1, 1); the result is a flat index over the whole
        // array, not one within a row.
        logits.setValue(index, index == 2 || index == 4 ? 7.0 : 1.0);
    }
    EXPECT_EQ(Arrays::argMax(logits, "Joint failed"), 2);

    // Half precision is accepted here, while findMaxIndex refuses it.
    MLMultiArray halves({4}, MLMultiArrayDataType::float16);
    halves.setValue(3, 2.0);
    EXPECT_EQ(Arrays::argMax(halves, "Joint failed"), 3);
}

TEST(NemotronChunkArraysTests, ArraysOfTheWrongFormAreProcessingFailures) {
    // A call that returns normally is recorded as a failure. Exceptions other than ASRError are
    // not caught here and fail the test through the framework.
    const auto expectFailure = [](const auto& call, const std::string& message) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message;
        } catch (const ASRError& error) {
            EXPECT_EQ(error.message(), message);
        }
    };
    const Arrays::MelWindowGeometry geometry{4, 2, 6};
    // Three rows where the geometry wants four: too few rows are an error, although surplus rows
    // are simply left out.
    expectFailure([&] { Arrays::prependMelCache(melOf(3, 4), std::nullopt, geometry); },
                  "Preprocessor failed to produce mel output");
    expectFailure(
        [&] {
            // Refused for its rank: a mel needs three dimensions, and this has two.
            Arrays::extractMelCache(MLMultiArray({4, 4}, {}), geometry);
        },
        "Preprocessor failed to produce mel output");
    expectFailure(
        [&] {
            Arrays::extractEncoderStep(MLMultiArray({2, 3}, {}), 0);
        },
        "Encoder failed to produce output");
    expectFailure(
        [&] {
            // The rank is right, but there is no frame to slice.
            Arrays::sliceDecoderOutput(MLMultiArray({1, 3, 0}, {}));
        },
        "Decoder failed");
    expectFailure(
        [&] {
            // The caller supplies the message, so one search can report for different models.
            Arrays::argMax(MLMultiArray({1, 0}, {}), "Joint failed");
        },
        "Joint failed");
}

TEST(NemotronChunkArraysTests, AudioArrayHoldsTheSamplesInOrder) {
    const std::vector<float> samples{0.5F, -1, 2};
    const MLMultiArray audio = Arrays::createAudioArray(samples);
    EXPECT_EQ(audio.shape(), (std::vector<std::int64_t>{1, 3}));
    EXPECT_EQ(audio.value(1), -1);
    EXPECT_EQ(audio.value(2), 2);
}

} // namespace
} // namespace kestrune

namespace kestrune {
namespace {

// [1, 3, 2] stored frame-major: element (row, t) lies at t * 3 + row and
// holds 10 row + t.
MLMultiArray frameMajor() {
    // The array deleter is spelled out because the pointer's element type is a plain byte, for
    // which shared_ptr would call delete instead of delete[].
    auto memory = std::shared_ptr<std::byte>(new std::byte[6 * sizeof(float)],
                                             std::default_delete<std::byte[]>());
    auto* values = reinterpret_cast<float*>(memory.get());
    for (int t = 0; t < 2; ++t) {
        for (int row = 0; row < 3; ++row) {
            values[t * 3 + row] = static_cast<float>(10 * row + t);
        }
    }
    // Strides of 1 per row and 3 per frame describe that layout; the six elements fill the buffer
    // without gaps, which the findMaxIndex test relies on.
    return MLMultiArray(memory, 6 * sizeof(float), {1, 3, 2}, MLMultiArrayDataType::float32,
                        {6, 1, 3});
}

// Gives back the message of the ASRError and checks its case on the way. A call that does not
// throw yields "no error", which matches none of the expected messages.
std::string stepFailure(const std::function<void()>& call) {
    try {
        call();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        return error.message();
    }
    return "no error";
}

TEST(NemotronChunkArraysStepTests, StepsAreReadThroughStridesAndWrittenFromTheStart) {
    const MLMultiArray source = frameMajor();
    // One row more than the source has. The array is const, yet its storage can be written, as the
    // fills below do.
    const MLMultiArray buffer({1, 4, 1}, MLMultiArrayDataType::float32);

    Arrays::fillEncoderStep(buffer, source, 1);
    EXPECT_EQ(buffer.value(0), 1);
    EXPECT_EQ(buffer.value(1), 11);
    EXPECT_EQ(buffer.value(2), 21);
    // The surplus element is left alone, so a larger buffer is allowed.
    EXPECT_EQ(buffer.value(3), 0);

    // As a projection [1, T = 3, P = 2]: row 2 is (20, 21).
    Arrays::fillEncoderProjStep(buffer, source, 2);
    EXPECT_EQ(buffer.value(0), 20);
    EXPECT_EQ(buffer.value(1), 21);
    const MLMultiArray row = Arrays::extractEncoderProjStep(source, 1);
    // The frame dimension stays, with length 1, so the row (10, 11) is still a three-dimensional
    // array.
    EXPECT_EQ(row.shape(), (std::vector<std::int64_t>{1, 1, 2}));
    EXPECT_EQ(row.value(1), 11);
}

TEST(NemotronChunkArraysStepTests, OutOfRangeStepsAreProcessingFailures) {
    const MLMultiArray source = frameMajor();
    const MLMultiArray small({1, 2, 1}, MLMultiArrayDataType::float32);
    const MLMultiArray wide({1, 4, 1}, MLMultiArrayDataType::float32);
    const MLMultiArray integers({1, 4, 1}, MLMultiArrayDataType::int32);
    // Two elements cannot take the three rows of a frame.
    EXPECT_EQ(stepFailure([&] { Arrays::fillEncoderStep(small, source, 0); }),
              "Step buffer too small for the encoder frame");
    // Large enough but of integer type, which is reported with the same message as a lack of room.
    EXPECT_EQ(stepFailure([&] { Arrays::fillEncoderStep(integers, source, 0); }),
              "Step buffer too small for the encoder frame");
    // Read as encoder output, the source [1, 3, 2] has two frames, so 2 is the first index past
    // the end.
    EXPECT_EQ(stepFailure([&] { Arrays::fillEncoderStep(wide, source, 2); }),
              "Encoder frame outside the encoder output");
    EXPECT_EQ(stepFailure([&] { Arrays::fillEncoderStep(wide, source, -1); }),
              "Encoder frame outside the encoder output");
    // Read as a projection, the same array has three frames of two values, so here 2 would be
    // valid and 3 is the first bad index.
    EXPECT_EQ(stepFailure([&] { Arrays::fillEncoderProjStep(wide, source, 3); }),
              "Encoder frame outside the encoder output");
    EXPECT_EQ(stepFailure([&] { Arrays::extractEncoderProjStep(source, 3); }),
              "Encoder frame outside the encoder output");
    EXPECT_EQ(
        stepFailure([&] {
            Arrays::fillEncoderStep(wide, MLMultiArray({3, 2}, MLMultiArrayDataType::float32), 0);
        }),
        "Encoder failed to produce output");
}

TEST(NemotronChunkArraysStepTests, FindMaxIndexTakesTheFirstMaximumInStorageOrder) {
    MLMultiArray values({3}, MLMultiArrayDataType::float32);
    values.setValue(0, 1);
    values.setValue(1, 3);
    values.setValue(2, 3);
    EXPECT_EQ(Arrays::findMaxIndex(values), 1);

    // Frame-major storage: (1, 0), linear index 2, is stored at index 1.
    const MLMultiArray permuted = frameMajor();
    // Writes straight to memory position 1. The expected result is that position, not the logical
    // index 2, so for a permuted array the caller gets a storage offset.
    reinterpret_cast<float*>(permuted.dataPointer())[1] = 99;
    EXPECT_EQ(Arrays::findMaxIndex(permuted), 1);

    struct Case {
        const char* name;
        std::vector<float> values;
        std::int64_t index;
    };
    // The two NaN rows expect what a plain "greater than" scan gives: a later NaN never beats the
    // current maximum, and a NaN in first place is never beaten.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Counted in lanes of four, the 7s at 2 and 5 sit in lanes 2 and 1, with the one at 8
    // beginning a new group, so merging by lane number could pick the wrong one. The 9s at 3 and 7
    // share lane 3.
    const Case cases[] = {
        {"a tie in later lanes goes to the first", {0, 1, 7, 0, 0, 7, 0, 0, 7}, 2},
        {"a tie in the same lane goes to the first", {0, 0, 0, 9, 0, 0, 0, 9}, 3},
        {"the largest in the tail", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 9},
        {"a NaN is passed over", {1, nan, 3, 1, 1, 1, 1, 2}, 2},
        {"a NaN first wins", {nan, 5, 6, 7, 8}, 0},
        {"all equal", {4, 4, 4, 4, 4, 4}, 0},
        {"negative values", {-5, -3, -4, -9, -3}, 1},
    };
    for (const Case& check : cases) {
        SCOPED_TRACE(check.name);
        const auto count = static_cast<std::int64_t>(check.values.size());
        MLMultiArray logits({1, count}, MLMultiArrayDataType::float32);
        // A plain copy is enough because a newly made array of one row is contiguous.
        std::copy(check.values.begin(), check.values.end(),
                  reinterpret_cast<float*>(logits.dataPointer()));
        EXPECT_EQ(Arrays::findMaxIndex(logits), check.index);
    }

    const auto failure = [](const MLMultiArray& logits) {
        return stepFailure([&] { Arrays::findMaxIndex(logits, "Joint failed"); });
    };
    // The search reads raw floats, so another element type is refused rather than converted.
    EXPECT_EQ(failure(MLMultiArray({4}, MLMultiArrayDataType::float16)), "Joint failed");
    EXPECT_EQ(failure(MLMultiArray({0}, MLMultiArrayDataType::float32)), "Joint failed");
    // Every other element of a row of four: a gapped layout.
    auto memory = std::shared_ptr<std::byte>(new std::byte[4 * sizeof(float)],
                                             std::default_delete<std::byte[]>());
    // The two elements lie at positions 0 and 2. A scan over storage would also read the gap
    // between them, so this layout is refused while the gapless permuted one above is accepted.
    EXPECT_EQ(
        failure(MLMultiArray(memory, 4 * sizeof(float), {2}, MLMultiArrayDataType::float32, {2})),
        "Joint failed");
}

} // namespace
} // namespace kestrune
