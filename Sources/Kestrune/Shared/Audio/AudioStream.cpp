#include "AudioStream.h"

#include "AudioStreamError.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace kestrune {
namespace {

// Samples in `seconds` at `sampleRate`, rounded half away from zero; 0 for a
// value that is not a finite count.
std::int64_t sampleCount(double seconds, double sampleRate) {
    const double samples = seconds * sampleRate;
    if (!std::isfinite(samples) || std::fabs(samples) >= 9.0e18) {
        return 0;
    }
    return std::llround(samples);
}

} // namespace

AudioStream::AudioStream(double chunkDuration, std::optional<double> chunkSkip,
                         double streamStartTime, AudioStreamChunkingStrategy chunkingStrategy,
                         AudioStreamStartupStrategy startupStrategy, double sampleRate,
                         std::optional<double> bufferCapacitySeconds)
    : sampleRate_(sampleRate)
    , chunkDuration_(chunkDuration)
    , chunkSkip_(chunkSkip.value_or(chunkDuration))
    , chunkSize_(sampleCount(chunkDuration_, sampleRate))
    , skipSize_(sampleCount(chunkSkip_, sampleRate))
    , chunkingStrategy_(chunkingStrategy)
    , converter_(AudioFormat::monoFloat(sampleRate)) {
    if (chunkSize_ < 1) {
        throw AudioStreamError(AudioStreamError::Case::invalidChunkDuration);
    }
    if (skipSize_ < 1 || skipSize_ > chunkSize_) {
        throw AudioStreamError(AudioStreamError::Case::invalidChunkSkip);
    }
    const std::int64_t bufferCapacity =
        sampleCount(bufferCapacitySeconds.value_or(chunkDuration_ + chunkSkip_), sampleRate);
    if (bufferCapacity < chunkSize_) {
        throw AudioStreamError(AudioStreamError::Case::bufferTooSmall);
    }
    buffer_.assign(std::size_t(bufferCapacity), 0.0F);

    switch (startupStrategy) {
    case AudioStreamStartupStrategy::startSilent:
        writeIndex_ = chunkSize_ - skipSize_;
        temporaryChunkSize_ = chunkSize_;
        bufferStartTime_ = streamStartTime - (chunkDuration_ - chunkSkip_);
        break;
    case AudioStreamStartupStrategy::rampUpChunkSize:
        writeIndex_ = 0;
        temporaryChunkSize_ = skipSize_;
        bufferStartTime_ = streamStartTime;
        break;
    case AudioStreamStartupStrategy::waitForFullChunk:
        writeIndex_ = 0;
        temporaryChunkSize_ = chunkSize_;
        bufferStartTime_ = streamStartTime;
        break;
    }
}

AudioStream::~AudioStream() {
    const std::lock_guard lock(tasksMutex_);
    for (std::future<void>& task : tasks_) {
        task.wait();
    }
}

bool AudioStream::hasNewChunk() const {
    const std::shared_lock lock(mutex_);
    return writeIndex_ >= temporaryChunkSize_;
}

void AudioStream::bind(Callback callback) {
    auto bound = std::make_shared<const Callback>(std::move(callback));
    const std::unique_lock lock(mutex_);
    callback_ = std::move(bound);
}

void AudioStream::bind(TaskPriority, AsyncCallback callback) {
    auto asyncCallback = std::make_shared<const AsyncCallback>(std::move(callback));
    bind(Callback([this, asyncCallback](std::vector<float> chunk, double time) {
        startTask(asyncCallback, Chunk{std::move(chunk), time});
    }));
}

void AudioStream::unbind() {
    const std::unique_lock lock(mutex_);
    callback_.reset();
}

void AudioStream::startTask(const std::shared_ptr<const AsyncCallback>& callback, Chunk chunk) {
    const std::lock_guard lock(tasksMutex_);
    std::erase_if(tasks_, [](const std::future<void>& task) {
        return task.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    tasks_.push_back(std::async(std::launch::async, [callback, chunk = std::move(chunk)]() mutable {
        try {
            (*callback)(std::move(chunk.chunk), chunk.chunkStartTime);
        } catch (...) {
            // An asynchronous consumer has no one to report to.
        }
    }));
}

void AudioStream::write(std::span<const float> samples, std::optional<double> time) {
    const auto count = static_cast<std::int64_t>(samples.size());
    if (count == 0) {
        return;
    }
    {
        const std::unique_lock lock(mutex_);
        if (time) {
            const std::int64_t gap =
                sampleCount(*time, sampleRate_) -
                (sampleCount(bufferStartTime_, sampleRate_) + writeIndex_ + count);
            if (gap >= 1) {
                appendZerosLocked(gap, count);
            } else if (gap < 0) {
                writeIndex_ += gap;
            }
            if (writeIndex_ < 0) {
                bufferStartTime_ += double(writeIndex_) / sampleRate_;
                writeIndex_ = 0;
            }
        }
        appendLocked(samples);
    }
    deliverChunks();
}

void AudioStream::write(const AudioPCMBuffer& buffer, std::optional<double> time) {
    const std::vector<float> samples = converter_.resampleBuffer(buffer);
    write(std::span<const float>(samples), time);
}

void AudioStream::write(const AudioSampleBuffer& sampleBuffer, std::optional<double> time) {
    const std::vector<float> samples = converter_.resampleSampleBuffer(sampleBuffer);
    write(std::span<const float>(samples), time);
}

void AudioStream::deliverChunks() {
    while (true) {
        std::shared_ptr<const Callback> callback;
        {
            const std::shared_lock lock(mutex_);
            callback = callback_;
        }
        if (!callback) {
            return;
        }
        std::optional<Chunk> chunk = readChunkIfAvailable();
        if (!chunk) {
            return;
        }
        (*callback)(std::move(chunk->chunk), chunk->chunkStartTime);
    }
}

std::optional<AudioStream::Chunk> AudioStream::readChunkIfAvailable() {
    const std::unique_lock lock(mutex_);
    if (writeIndex_ < temporaryChunkSize_) {
        return std::nullopt;
    }
    Chunk chunk;
    const bool full = temporaryChunkSize_ == chunkSize_;
    if (chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip) {
        chunk.chunk.assign(buffer_.begin(), buffer_.begin() + temporaryChunkSize_);
        chunk.chunkStartTime = bufferStartTime_;
        if (full) {
            forgetLocked(skipSize_);
        }
    } else {
        const std::int64_t first = writeIndex_ - temporaryChunkSize_;
        chunk.chunk.assign(buffer_.begin() + first, buffer_.begin() + writeIndex_);
        chunk.chunkStartTime = bufferStartTime_ + double(first) / sampleRate_;
        if (full) {
            forgetLocked(writeIndex_ - overlapSize());
        }
    }
    if (!full) {
        temporaryChunkSize_ = std::min(chunkSize_, temporaryChunkSize_ + skipSize_);
    }
    return chunk;
}

void AudioStream::appendLocked(std::span<const float> samples) {
    const auto count = static_cast<std::int64_t>(samples.size());
    const std::int64_t shift = chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip
                                   ? capacity()
                                   : temporaryChunkSize_;
    const std::int64_t accepted = prepareLocked(count, capacity(), shift);
    if (accepted >= 1) {
        std::copy(samples.end() - accepted, samples.end(), buffer_.begin() + writeIndex_);
        writeIndex_ += accepted;
    }
}

void AudioStream::appendZerosLocked(std::int64_t count, std::int64_t followingSamples) {
    const std::int64_t shift =
        (chunkingStrategy_ == AudioStreamChunkingStrategy::useFixedSkip ? capacity()
                                                                        : temporaryChunkSize_) -
        followingSamples;
    const std::int64_t accepted = prepareLocked(count, capacity() - followingSamples, shift);
    if (accepted >= 1) {
        std::fill_n(buffer_.begin() + writeIndex_, accepted, 0.0F);
        writeIndex_ += accepted;
    }
}

std::int64_t AudioStream::prepareLocked(std::int64_t count, std::int64_t cap, std::int64_t shift) {
    std::int64_t end = writeIndex_ + count;
    if (end > cap) {
        forgetLocked(end - shift);
        end = shift;
    }
    if (end < 1) {
        writeIndex_ = end;
        return 0;
    }
    if (writeIndex_ < 0) {
        const std::int64_t owed = -writeIndex_;
        writeIndex_ = 0;
        return count - owed;
    }
    return count;
}

void AudioStream::forgetLocked(std::int64_t count) {
    if (count < writeIndex_) {
        std::copy(buffer_.begin() + count, buffer_.begin() + writeIndex_, buffer_.begin());
    }
    writeIndex_ -= count;
    bufferStartTime_ += double(count) / sampleRate_;
}

} // namespace kestrune
