/*
 * Cuts a growing run of floats into overlapping chunks for streaming. Appends add to the end of
 * one vector, while pops return views into it and only advance head_. The floats behind head_ stay
 * in place until an append needs their room, which is why a popped view survives until the next
 * change.
 */
#include "StreamingChunkQueue.h"

#include <algorithm>

namespace kestrune {

StreamingChunkQueue::StreamingChunkQueue(std::int64_t chunkLength, std::int64_t leftContextLength,
                                         std::int64_t rightContextLength, std::int64_t stride)
    : stride_(stride)
    , contextFloats_((leftContextLength + rightContextLength) * stride)
    , chunkFloats_(chunkLength * stride)
    , paddedChunkFloats_(chunkFloats_ + contextFloats_)
    , leftContextFloats_(leftContextLength * stride) {
    buffer_.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, 2 * paddedChunkFloats_)));
    // The zeros stand in as left context for the first chunk, which has no real data before it.
    buffer_.assign(static_cast<std::size_t>(std::max<std::int64_t>(0, leftContextFloats_)), 0.0f);
}

// Moves the unread floats to the front only when the append would outgrow the capacity, so most of
// the shifting cost is avoided. Must run before the append, as it changes head_ and the buffer
// together.
void StreamingChunkQueue::makeRoom(std::int64_t count) {
    if (static_cast<std::int64_t>(buffer_.size()) + count >
            static_cast<std::int64_t>(buffer_.capacity()) &&
        head_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + head_);
        head_ = 0;
    }
}

void StreamingChunkQueue::append(std::span<const float> floats) {
    makeRoom(static_cast<std::int64_t>(floats.size()));
    buffer_.insert(buffer_.end(), floats.begin(), floats.end());
}

void StreamingChunkQueue::appendZeros(std::int64_t count) {
    if (count <= 0) {
        return;
    }
    makeRoom(count);
    buffer_.resize(buffer_.size() + static_cast<std::size_t>(count), 0.0f);
}

std::optional<std::span<const float>> StreamingChunkQueue::popNextChunk() {
    if (!hasChunk() || chunkFloats_ <= 0) {
        return std::nullopt;
    }
    const std::span<const float> chunk(buffer_.data() + head_,
                                       static_cast<std::size_t>(paddedChunkFloats_));
    // Advances by the chunk without its context, so the context floats are read again by the next
    // chunk.
    head_ += chunkFloats_;
    return chunk;
}

std::optional<std::span<const float>> StreamingChunkQueue::popAllChunks() {
    if (!hasChunk() || chunkFloats_ <= 0) {
        return std::nullopt;
    }
    // With chunkFloats_ 4, contextFloats_ 2 and 15 unread floats, (15 - 2) / 4 gives 3 chunks. The
    // slice is 14 floats long, head_ moves by 12 and 3 floats stay unread.
    const std::int64_t chunks = (unreadFloats() - contextFloats_) / chunkFloats_;
    const std::span<const float> slice(
        buffer_.data() + head_, static_cast<std::size_t>(chunks * chunkFloats_ + contextFloats_));
    head_ += chunks * chunkFloats_;
    return slice;
}

std::int64_t StreamingChunkQueue::readyChunks() const {
    if (chunkFloats_ <= 0) {
        return 0;
    }
    return std::max<std::int64_t>(0, (unreadFloats() - contextFloats_) / chunkFloats_);
}

// Clearing a vector keeps its capacity, so a restarted stream reuses the memory; the zero left
// context is laid down again as in the constructor.
void StreamingChunkQueue::reset() {
    head_ = 0;
    buffer_.clear();
    buffer_.resize(static_cast<std::size_t>(std::max<std::int64_t>(0, leftContextFloats_)), 0.0f);
}

} // namespace kestrune
