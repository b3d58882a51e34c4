/*
 * Checks the queue that cuts a stream of floats into overlapping chunks. The constructor takes the
 * chunk size, left context, right context and floats per item; the left context starts as zeros
 * and counts as unread. Each pop moves on by one chunk size and leaves the overlap in the buffer
 * for the next.
 */
#include "Kestrune/Diarizer/LS-EEND/StreamingChunkQueue.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace kestrune {
namespace {

std::vector<float> counting(int from, int count) {
    std::vector<float> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), static_cast<float>(from));
    return values;
}

TEST(StreamingChunkQueueTests, HandsOutOverlappingChunksAfterTheLeftContext) {
    // Chunks of 4 with 2 before and 1 after.
    StreamingChunkQueue queue(4, 2, 1, 1);
    EXPECT_EQ(queue.paddedChunkFloats(), 7);
    EXPECT_EQ(queue.unreadFloats(), 2);
    EXPECT_FALSE(queue.popNextChunk());
    // 2 zeros and 9 values make 11 floats, just enough for one padded chunk of 7 and a further
    // step of 4.
    queue.append(counting(1, 9));
    EXPECT_EQ(queue.readyChunks(), 2);
    const auto first = queue.popNextChunk();
    ASSERT_TRUE(first);
    EXPECT_EQ(std::vector<float>(first->begin(), first->end()),
              (std::vector<float>{0, 0, 1, 2, 3, 4, 5}));
    const auto second = queue.popNextChunk();
    ASSERT_TRUE(second);
    EXPECT_EQ(std::vector<float>(second->begin(), second->end()),
              (std::vector<float>{3, 4, 5, 6, 7, 8, 9}));
    EXPECT_FALSE(queue.popNextChunk());
}

TEST(StreamingChunkQueueTests, PopAllTakesEveryWholeChunkWithOneTail) {
    StreamingChunkQueue queue(3, 1, 1, 2);
    // Items are 2 floats wide here. With the 2 context floats there are 17, and two chunks need 2
    // * 6 + 4 = 16; popping moves on by 12, which leaves 5.
    queue.append(counting(1, 15));
    EXPECT_EQ(queue.readyChunks(), 2);
    const auto all = queue.popAllChunks();
    ASSERT_TRUE(all);
    EXPECT_EQ(all->size(), 2u * 6u + 4u);
    EXPECT_EQ(queue.unreadFloats(), 5);
    EXPECT_FALSE(queue.popAllChunks());
}

TEST(StreamingChunkQueueTests, NegativeRightContextShortensTheChunk) {
    // Chunk 100, left 7, right -2: 105 items handed out, 100 new per step.
    StreamingChunkQueue queue(100, 7, -2, 1);
    EXPECT_EQ(queue.paddedChunkFloats(), 105);
    queue.append(counting(1, 198));
    EXPECT_EQ(queue.readyChunks(), 2);
    ASSERT_TRUE(queue.popNextChunk());
    const auto second = queue.popNextChunk();
    ASSERT_TRUE(second);
    // The second chunk starts at float 100; the first 7 are zeros, so it holds the 94th value.
    EXPECT_EQ(second->front(), 94.0f);
    EXPECT_EQ(second->size(), 105u);
}

TEST(StreamingChunkQueueTests, CompactsOnlyWhenAnAppendWouldOutgrowTheBuffer) {
    StreamingChunkQueue queue(4, 0, 0, 1);
    const std::size_t capacity = queue.buffer().capacity();
    EXPECT_GE(capacity, 8u);
    queue.append(counting(1, 4));
    ASSERT_TRUE(queue.popNextChunk());
    queue.append(counting(5, 2));
    EXPECT_EQ(queue.head(), 4);
    const float* storage = queue.buffer().data();
    // The buffer holds 6 floats, so this append would reach capacity + 1. Dropping the 4 already
    // read makes room, and the storage address stays the same because nothing is reallocated.
    queue.append(counting(7, static_cast<int>(capacity) - 5));
    EXPECT_EQ(queue.head(), 0);
    EXPECT_EQ(queue.buffer().front(), 5.0f);
    EXPECT_EQ(queue.buffer().data(), storage);
    queue.reset();
    EXPECT_EQ(queue.unreadFloats(), 0);
    EXPECT_TRUE(queue.isEmpty());
    EXPECT_EQ(queue.buffer().capacity(), capacity);
}

} // namespace
} // namespace kestrune
