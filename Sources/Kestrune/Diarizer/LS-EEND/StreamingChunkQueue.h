#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kestrune {

// A queue of floats handed out in overlapping chunks: each chunk is the
// chunk proper plus its left and right context, and the next chunk starts
// one chunk length later. Items are `stride` floats wide (1 for samples,
// the band count for feature frames). The buffer starts with the left
// context as zeros, keeps its capacity across resets and drops the
// consumed prefix only when an append would not fit otherwise.
class StreamingChunkQueue {
public:
    // Lengths in items; the right context may be negative.
    StreamingChunkQueue(std::int64_t chunkLength, std::int64_t leftContextLength,
                        std::int64_t rightContextLength, std::int64_t stride);

    std::int64_t stride() const { return stride_; }
    std::int64_t contextFloats() const { return contextFloats_; }
    std::int64_t chunkFloats() const { return chunkFloats_; }
    std::int64_t paddedChunkFloats() const { return paddedChunkFloats_; }
    std::int64_t leftContextFloats() const { return leftContextFloats_; }
    std::int64_t head() const { return head_; }
    const std::vector<float>& buffer() const { return buffer_; }

    void append(std::span<const float> floats);
    // Appends `count` zeros.
    void appendZeros(std::int64_t count);
    // The next padded chunk, valid until the queue changes; none when fewer
    // than paddedChunkFloats() floats are unread.
    std::optional<std::span<const float>> popNextChunk();
    // Every complete chunk with one context tail, under the same condition.
    std::optional<std::span<const float>> popAllChunks();

    std::int64_t readyChunks() const;
    std::int64_t unreadFloats() const { return static_cast<std::int64_t>(buffer_.size()) - head_; }
    bool hasChunk() const { return unreadFloats() >= paddedChunkFloats_; }
    // No floats at all, consumed ones included.
    bool isEmpty() const { return buffer_.empty(); }
    void reset();

private:
    void makeRoom(std::int64_t count);

    std::int64_t stride_;
    std::int64_t contextFloats_;
    std::int64_t chunkFloats_;
    std::int64_t paddedChunkFloats_;
    std::int64_t leftContextFloats_;
    std::int64_t head_ = 0;
    std::vector<float> buffer_;
};

} // namespace kestrune
