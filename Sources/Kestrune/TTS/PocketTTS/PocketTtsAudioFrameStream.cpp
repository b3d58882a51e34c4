/*
 * Runs the work on a thread of its own and hands its frames to the reader through a channel;
 * whether the work returns or throws, the channel is ended.
 */
#include "PocketTtsAudioFrameStream.h"

#include <exception>
#include <utility>

namespace kestrune::PocketTtsSynthesizer {

AudioFrameStream::Worker::~Worker() {
    // Closing must precede joining: work that watches the channel can then stop early, while join
    // alone would wait for the rest.
    channel.close();
    if (thread.joinable()) {
        thread.join();
    }
}

AudioFrameStream::AudioFrameStream(std::unique_ptr<Worker> worker) : worker_(std::move(worker)) {}

AudioFrameStream::~AudioFrameStream() = default;

AudioFrameStream AudioFrameStream::start(Work work) {
    auto worker = std::make_unique<Worker>();
    const Channel<AudioFrame> channel = worker->channel;
    worker->thread = std::thread([channel, work = std::move(work)] {
        try {
            work(channel);
            channel.finish();
        } catch (...) {
            channel.fail(std::current_exception());
        }
    });
    return AudioFrameStream(std::move(worker));
}

std::optional<AudioFrame> AudioFrameStream::next() const {
    return worker_->channel.next();
}

void AudioFrameStream::close() const {
    worker_->channel.close();
}

} // namespace kestrune::PocketTtsSynthesizer
