/*
 * Tests a queue that hands segmentation windows from a producer to a consumer and then ends,
 * normally, with an error or by being closed. The producer calls yield() and finally finish(),
 * while the consumer calls next() until it returns nothing or throws.
 */
#include "Kestrune/Diarizer/Offline/Core/SegmentationChunkStream.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace kestrune {
namespace {

SegmentationChunk chunk(std::int64_t index) {
    SegmentationChunk value;
    value.chunkIndex = index;
    return value;
}

TEST(SegmentationChunkStreamTests, DeliversInOrderThenEnds) {
    const SegmentationChunkStream stream;
    // The lambda captures a copy, yet its windows arrive at the original: copies of a stream share
    // one queue.
    std::jthread producer([stream] {
        for (std::int64_t i = 0; i < 50; ++i) {
            EXPECT_EQ(stream.yield(chunk(i)), SegmentationChunkStream::YieldResult::enqueued);
        }
        stream.finish();
    });
    for (std::int64_t i = 0; i < 50; ++i) {
        const auto next = stream.next();
        ASSERT_TRUE(next);
        EXPECT_EQ(next->chunkIndex, i);
    }
    EXPECT_FALSE(stream.next());
    EXPECT_EQ(stream.yield(chunk(99)), SegmentationChunkStream::YieldResult::terminated);
}

TEST(SegmentationChunkStreamTests, AnErrorComesAfterTheQueuedWindows) {
    const SegmentationChunkStream stream;
    stream.yield(chunk(0));
    stream.finish(std::make_exception_ptr(std::runtime_error("segmentation failed")));
    // A second finish() has no effect and must not erase the error stored by the first.
    stream.finish();
    EXPECT_EQ(stream.next()->chunkIndex, 0);
    EXPECT_THROW(stream.next(), std::runtime_error);
}

TEST(SegmentationChunkStreamTests, ClosingRefusesLaterWindows) {
    const SegmentationChunkStream stream;
    stream.yield(chunk(0));
    stream.close();
    // Unlike finish(), close() also discards the window that was still queued.
    EXPECT_FALSE(stream.next());
    EXPECT_EQ(stream.yield(chunk(1)), SegmentationChunkStream::YieldResult::terminated);
}

} // namespace
} // namespace kestrune
