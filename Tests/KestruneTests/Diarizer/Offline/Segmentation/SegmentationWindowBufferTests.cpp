/*
 * Checks a window buffer that slides over a sample source and reuses the part that two consecutive
 * windows share. The source counts up from 1 and logs its reads, so a test can compare both the
 * window's contents and the reads behind them. An expected value is the sample's index plus one,
 * and a 0 in a window can only be padding past the end of the source.
 */
#include "Kestrune/Diarizer/Offline/Segmentation/SegmentationWindowBuffer.h"
#include "Kestrune/Shared/Audio/ArrayAudioSampleSource.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

using testing::ElementsAre;

// Samples 1, 2, 3, … that remember every read.
class CountingSource final : public AudioSampleSource {
public:
    explicit CountingSource(std::int64_t count) : samples_(static_cast<std::size_t>(count)) {
        std::iota(samples_.begin(), samples_.end(), 1.0f);
    }
    std::int64_t sampleCount() const override { return std::int64_t(samples_.size()); }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override {
        reads.emplace_back(offset, count);
        copyRange(samples_.data(), sampleCount(), destination, offset, count);
    }

    mutable std::vector<std::pair<std::int64_t, std::int64_t>> reads;

private:
    std::vector<float> samples_;
};

std::vector<float> window(const SegmentationWindowBuffer& buffer) {
    return {buffer.samples().begin(), buffer.samples().end()};
}

TEST(SegmentationWindowBufferTests, ShiftedWindowsEqualWholeReadsAndReadOnlyTheNewStep) {
    const CountingSource source(23);
    SegmentationWindowBuffer shifted(10, 4);
    // Each window shares six samples with the one before: at offset 4 the buffer keeps samples 4
    // to 9 and reads only {10, 4}. The windows at 16 and 20 run past the 23 samples, so padding is
    // compared too.
    for (const std::int64_t offset : {0, 4, 8, 12, 16, 20}) {
        shifted.fill(source, offset);
        SegmentationWindowBuffer whole(10, 4);
        whole.fill(source, offset);
        EXPECT_EQ(window(shifted), window(whole)) << offset;
    }
    // The reads of the shifted buffer come first in each pair of fills.
    EXPECT_THAT(std::vector(source.reads.begin(), source.reads.begin() + 3),
                ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 10},
                            std::pair<std::int64_t, std::int64_t>{0, 10},
                            std::pair<std::int64_t, std::int64_t>{10, 4}));
    // Repeating an offset is not a forward step of 4, and must still yield samples 20 to 22
    // followed by seven zeros.
    shifted.fill(source, 20);
    EXPECT_THAT(window(shifted), ElementsAre(21, 22, 23, 0, 0, 0, 0, 0, 0, 0));
}

TEST(SegmentationWindowBufferTests, WindowsBeyondTheEndAreZeroAndReadNothing) {
    const CountingSource source(5);
    SegmentationWindowBuffer buffer(4, 2);
    buffer.fill(source, 0);
    // At offset 2 only sample 4 is left to read; the windows after it would need new samples from
    // index 6 on, past the five that exist.
    buffer.fill(source, 2);
    buffer.fill(source, 4);
    EXPECT_THAT(window(buffer), ElementsAre(5, 0, 0, 0));
    buffer.fill(source, 6);
    EXPECT_THAT(window(buffer), ElementsAre(0, 0, 0, 0));
    EXPECT_EQ(source.reads.size(), 2u); // the last two windows had nothing new to read
}

TEST(SegmentationWindowBufferTests, NonOverlappingOrJumpingWindowsAreReadWhole) {
    const CountingSource source(30);
    SegmentationWindowBuffer apart(5, 5);
    apart.fill(source, 0);
    apart.fill(source, 5);
    EXPECT_THAT(window(apart), ElementsAre(6, 7, 8, 9, 10));
    SegmentationWindowBuffer jumping(5, 2);
    jumping.fill(source, 0);
    // The step is 2 but the offset moves by 7, so the old window, samples 0 to 4, holds nothing of
    // 7 to 11 that could be reused.
    jumping.fill(source, 7);
    EXPECT_THAT(window(jumping), ElementsAre(8, 9, 10, 11, 12));
    EXPECT_THAT(source.reads, ElementsAre(std::pair<std::int64_t, std::int64_t>{0, 5},
                                          std::pair<std::int64_t, std::int64_t>{5, 5},
                                          std::pair<std::int64_t, std::int64_t>{0, 5},
                                          std::pair<std::int64_t, std::int64_t>{7, 5}));
}

} // namespace
} // namespace kestrune
