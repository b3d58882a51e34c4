#pragma once

#include "Kestrune/Shared/Concurrency/Channel.h"
#include "SegmentationChunk.h"

#include <exception>
#include <optional>

namespace kestrune {

// The segmentation windows on their way from the segmentation worker to the
// embedding worker: an unbounded, thread-safe stream that may end in an
// error. Copies share one stream. The producer yields windows and ends the
// stream with finish() or finish(error); the consumer reads with next() and
// closes the stream when it stops reading, so that later yields are refused.
class SegmentationChunkStream {
public:
    enum class YieldResult {
        enqueued,
        terminated,
    };

    // Queues the window; terminated (and nothing queued) once the stream has
    // been finished or closed.
    YieldResult yield(SegmentationChunk chunk) const {
        return channel_.send(std::move(chunk)) ? YieldResult::enqueued : YieldResult::terminated;
    }

    // Ends the stream; the reader still gets what is queued.
    void finish() const { channel_.finish(); }
    // Ends the stream with an error, which the reader gets after the queued
    // windows. Does nothing once the stream has ended.
    void finish(std::exception_ptr error) const { channel_.fail(std::move(error)); }

    // The reader's side: drops what is queued and refuses later yields.
    void close() const { channel_.close(); }

    // Waits for the next window; nothing at the end of the stream. A stream
    // finished with an error throws it once the queued windows are read.
    std::optional<SegmentationChunk> next() const { return channel_.next(); }

private:
    Channel<SegmentationChunk> channel_;
};

} // namespace kestrune
