#pragma once

#include "Kestrune/Shared/Concurrency/Channel.h"
#include "PocketTtsAudioFrame.h"

#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace kestrune::PocketTtsSynthesizer {

// The frames of one streaming synthesis, produced by a worker thread of the
// stream's own while the reader consumes them. Buffers without bound. The
// reader may close the stream to stop generation; destroying the stream
// closes it and waits for the worker, so no worker outlives its stream.
class AudioFrameStream {
public:
    using Work = std::function<void(const Channel<AudioFrame>&)>;

    // Runs `work` on a new thread; it feeds the stream and must end it
    // (finish or fail), and should stop early once the stream has ended.
    static AudioFrameStream start(Work work);

    AudioFrameStream(AudioFrameStream&&) noexcept = default;
    AudioFrameStream& operator=(AudioFrameStream&&) noexcept = default;
    ~AudioFrameStream();

    // The next frame; nothing at the end. A stream that failed throws its
    // error once the frames before it have been read.
    std::optional<AudioFrame> next() const;

    // Stops listening: buffered frames are dropped and generation stops
    // before its next step.
    void close() const;

private:
    struct Worker {
        Channel<AudioFrame> channel;
        std::thread thread;

        ~Worker();
    };

    explicit AudioFrameStream(std::unique_ptr<Worker> worker);

    std::unique_ptr<Worker> worker_;
};

} // namespace kestrune::PocketTtsSynthesizer
