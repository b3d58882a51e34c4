/*
 * Checks that an encoder output can be read frame by frame whichever of its last two axes holds
 * time. The tests build arrays with encoderOutput(), whose values encode their own frame and
 * hidden index, wrap them in an EncoderFrameView and compare the axes, strides and copied values
 * it reports. Rejected input goes through failure(), which turns the thrown ASRError into its
 * message so that the exact text can be compared.
 */
#include "Kestrune/ASR/Parakeet/Decoder/EncoderFrameView.h"
#include "Kestrune/ML/Memory/ANEMemoryUtils.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using ml::MLMultiArray;
using ml::MLMultiArrayDataType;
using Shape = std::vector<std::int64_t>;

// Each element holds 1000 × frame + hidden index.
MLMultiArray encoderOutput(const Shape& shape, std::int64_t hiddenAxis, bool aligned = false) {
    // The aligned variant may pad its rows, so the fill below goes through the array's strides and
    // never through an offset worked out from the shape.
    MLMultiArray array =
        aligned ? ml::ANEMemoryUtils::createAlignedArray(shape, MLMultiArrayDataType::float32, true)
                : MLMultiArray(shape, MLMultiArrayDataType::float32);
    const std::int64_t hidden = shape[static_cast<std::size_t>(hiddenAxis)];
    // Axis 0 is the batch, so hidden and time share axes 1 and 2, and 3 minus one of them gives
    // the other.
    const std::int64_t frames = shape[static_cast<std::size_t>(3 - hiddenAxis)];
    auto* data = reinterpret_cast<float*>(array.dataPointer());
    for (std::int64_t frame = 0; frame < frames; ++frame) {
        for (std::int64_t h = 0; h < hidden; ++h) {
            const std::int64_t offset = hiddenAxis == 1
                                            ? h * array.strides()[1] + frame * array.strides()[2]
                                            : frame * array.strides()[1] + h * array.strides()[2];
            // Frame 4, hidden index 3 gives 4003. The values tell frames apart while the hidden
            // size is at most 1000, which holds for the 20-wide arrays whose contents are
            // compared.
            data[offset] = static_cast<float>(1000 * frame + h);
        }
    }
    return array;
}

// Only ASRError is caught, so another exception type escapes and fails the test. An action that
// throws nothing yields "no error", which matches none of the expected messages.
std::string failure(const std::function<void()>& action) {
    try {
        action();
    } catch (const ASRError& error) {
        EXPECT_EQ(error.errorCase(), ASRError::Case::processingFailed);
        return error.message();
    }
    return "no error";
}

TEST(EncoderFrameViewTests, ChoosesTheAxesByTheHiddenSize) {
    struct Case {
        Shape shape;
        std::int64_t hiddenAxis;
    };
    // In the third shape both axes have the hidden size; axis 1 then wins, and the 1024 frames are
    // still limited to the valid length of 188.
    const Case cases[] = {{{1, 1024, 188}, 1}, {{1, 188, 1024}, 2}, {{1, 1024, 1024}, 1}};
    for (const Case& c : cases) {
        // The array passed in is a temporary, so the strides checked below are read from the array
        // the view itself holds.
        const EncoderFrameView view(encoderOutput(c.shape, c.hiddenAxis), 188, 1024);
        EXPECT_EQ(view.hiddenAxis, c.hiddenAxis);
        EXPECT_EQ(view.timeAxis, 3 - c.hiddenAxis);
        EXPECT_EQ(view.timeStride, view.array.strides()[static_cast<std::size_t>(view.timeAxis)]);
        EXPECT_EQ(view.hiddenStride,
                  view.array.strides()[static_cast<std::size_t>(view.hiddenAxis)]);
        EXPECT_EQ(view.count, 188);
        EXPECT_EQ(view.timeBaseOffset, 0);
    }
}

TEST(EncoderFrameViewTests, CopiesFramesOfEitherLayoutIntoAnyStride) {
    // Hidden axis last on padded rows (contiguous frame), hidden axis first
    // (strided frame), each into a dense and into a strided destination.
    const MLMultiArray timeMajor = encoderOutput({1, 7, 20}, 2, true);
    const MLMultiArray hiddenMajor = encoderOutput({1, 20, 7}, 1, true);
    ASSERT_EQ(timeMajor.strides()[1], 32); // padded rows, read not assumed
    for (const MLMultiArray& array : {timeMajor, hiddenMajor}) {
        const EncoderFrameView view(array, 7, 20);
        for (const std::int64_t stride : {std::int64_t{1}, std::int64_t{3}}) {
            // The -1 filling shows stray writes. With stride 3, hidden index 2 lands at 6 and
            // index 7 must still hold -1.
            std::vector<float> destination(static_cast<std::size_t>(20 * stride), -1);
            view.copyFrame(4, destination.data(), stride);
            for (std::int64_t h = 0; h < 20; ++h) {
                EXPECT_EQ(destination[static_cast<std::size_t>(h * stride)], 4000 + h);
                if (stride > 1) {
                    EXPECT_EQ(destination[static_cast<std::size_t>(h * stride + 1)], -1);
                }
            }
        }
    }
}

// The array has memory for 188 frames, yet only indices 0 to 99 may be read, because the valid
// length is the smaller bound.
TEST(EncoderFrameViewTests, ValidLengthBoundsTheFrames) {
    const EncoderFrameView view(encoderOutput({1, 1024, 188}, 1), 100, 1024);
    EXPECT_EQ(view.count, 100);
    std::vector<float> destination(1024);
    EXPECT_EQ(failure([&] { view.copyFrame(100, destination.data(), 1); }),
              "Encoder frame index out of range: 100");
    EXPECT_EQ(failure([&] { view.copyFrame(-1, destination.data(), 1); }),
              "Encoder frame index out of range: -1");
    // This must fail before anything is written: with such a stride the second value would already
    // land 2^40 floats past the start of a buffer of 1024.
    EXPECT_EQ(failure([&] { view.copyFrame(0, destination.data(), std::int64_t{1} << 40); }),
              "Destination stride exceeds supported range");
}

// Each case breaks one property: rank, batch size, hidden size, frame count or element type. A
// frame count of zero is refused whether it comes from the valid length or from the array's own
// extent.
TEST(EncoderFrameViewTests, RejectsOutputsItCannotRead) {
    struct Case {
        std::function<void()> build;
        std::string message;
    };
    const Case cases[] = {
        {[] {
             EncoderFrameView(MLMultiArray({188, 1024}, MLMultiArrayDataType::float32), 188, 1024);
         },
         "Invalid encoder output shape: [188, 1024]"},
        {[] {
             EncoderFrameView(MLMultiArray({2, 1024, 8}, MLMultiArrayDataType::float32), 8, 1024);
         },
         "Unsupported batch dimension: 2"},
        {[] {
             EncoderFrameView(MLMultiArray({1, 512, 8}, MLMultiArrayDataType::float32), 8, 1024);
         },
         "Encoder hidden size mismatch: [1, 512, 8], expected 1024"},
        {[] {
             EncoderFrameView(MLMultiArray({1, 1024, 8}, MLMultiArrayDataType::float32), 0, 1024);
         },
         "Encoder output has no frames"},
        {[] {
             EncoderFrameView(MLMultiArray({1, 1024, 0}, MLMultiArrayDataType::float32), 5, 1024);
         },
         "Encoder output has no frames"},
        {[] {
             EncoderFrameView(MLMultiArray({1, 1024, 8}, MLMultiArrayDataType::float16), 8, 1024);
         },
         "Unsupported encoder output type: float16"},
        {[] {
             EncoderFrameView(MLMultiArray({1, 1024, 8}, MLMultiArrayDataType::int32), 8, 1024);
         },
         "Unsupported encoder output type: int32"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(failure(c.build), c.message);
    }
}

} // namespace
} // namespace kestrune
