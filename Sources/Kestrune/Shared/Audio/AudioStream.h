#pragma once

#include "AudioConverter.h"
#include "AudioPCMBuffer.h"
#include "AudioSampleBuffer.h"
#include "AudioStreamChunkingStrategy.h"
#include "AudioStreamStartupStrategy.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <ranges>
#include <shared_mutex>
#include <span>
#include <type_traits>
#include <vector>

namespace kestrune {

// Takes live audio in pieces of any size and cuts it into fixed-length,
// overlapping chunks, each with the time of its first sample. A consumer
// pulls chunks or binds a callback that receives every chunk a write
// completes. Platform-style buffers are converted to mono float at the
// stream's rate; plain samples are taken as samples at that rate.
//
// State sits behind a shared mutex: writes, extraction, bind and unbind are
// exclusive, availability and callback reads shared. Callbacks run outside
// the lock on the writer's thread, so a callback may read chunks or unbind.
// Asynchronous callbacks run on worker tasks that the stream joins before it
// goes away. Any thread may write or read.
class AudioStream {
public:
    using Callback = std::function<void(std::vector<float>, double)>;
    // Asynchronous callbacks cannot fail; what they throw is dropped.
    using AsyncCallback = std::function<void(std::vector<float>, double)>;

    // Scheduling hint of asynchronous callbacks. The worker threads run at
    // the process's one priority, so it is accepted and not acted on.
    enum class TaskPriority {
        background,
        utility,
        low,
        medium,
        userInitiated,
        high,
    };

    struct Chunk {
        std::vector<float> chunk;
        double chunkStartTime = 0.0;
    };

    // Throws AudioStreamError: invalidChunkDuration, invalidChunkSkip,
    // bufferTooSmall, tested in that order.
    explicit AudioStream(
        double chunkDuration, std::optional<double> chunkSkip = std::nullopt,
        double streamStartTime = 0.0,
        AudioStreamChunkingStrategy chunkingStrategy = AudioStreamChunkingStrategy::useFixedSkip,
        AudioStreamStartupStrategy startupStrategy = AudioStreamStartupStrategy::startSilent,
        double sampleRate = 16000.0, std::optional<double> bufferCapacitySeconds = std::nullopt);
    // Waits for the asynchronous callbacks still running.
    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    double sampleRate() const { return sampleRate_; }
    double chunkDuration() const { return chunkDuration_; }
    double chunkSkip() const { return chunkSkip_; }
    std::int64_t chunkSize() const { return chunkSize_; }
    std::int64_t skipSize() const { return skipSize_; }
    AudioStreamChunkingStrategy chunkingStrategy() const { return chunkingStrategy_; }
    double chunkOverlap() const { return chunkDuration_ - chunkSkip_; }
    std::int64_t overlapSize() const { return chunkSize_ - skipSize_; }
    bool hasNewChunk() const;

    void bind(Callback callback);
    // A callback over another collection of floats, built from each chunk.
    template <typename Collection>
    void bind(std::function<void(Collection, double)> callback) {
        bind(Callback([callback = std::move(callback)](std::vector<float> chunk, double time) {
            callback(Collection(chunk.begin(), chunk.end()), time);
        }));
    }
    // Each chunk goes to a new worker task that runs the callback.
    void bind(TaskPriority priority, AsyncCallback callback);
    template <typename Collection>
    void bind(TaskPriority priority, std::function<void(Collection, double)> callback) {
        bind(priority,
             AsyncCallback([callback = std::move(callback)](std::vector<float> chunk, double time) {
                 callback(Collection(chunk.begin(), chunk.end()), time);
             }));
    }
    void unbind();

    // Appends samples (at time when given: the time just after the last of
    // them), then delivers the completed chunks to the bound callback. A
    // failing synchronous callback fails the write; its chunk is consumed.
    void write(std::span<const float> samples, std::optional<double> time = std::nullopt);
    template <std::ranges::input_range Samples>
    requires(!std::convertible_to<const Samples&, std::span<const float>>) void write(
        const Samples& samples, std::optional<double> time = std::nullopt) {
        const std::vector<float> copied(std::ranges::begin(samples), std::ranges::end(samples));
        write(std::span<const float>(copied), time);
    }
    // Converted by the stream's converter; conversion errors pass through
    // before anything is stored.
    void write(const AudioPCMBuffer& buffer, std::optional<double> time = std::nullopt);
    void write(const AudioSampleBuffer& sampleBuffer, std::optional<double> time = std::nullopt);

    std::optional<Chunk> readChunkIfAvailable();
    // Runs body with the next chunk (as Collection) and its start time;
    // none when no chunk is ready. The body's error passes through.
    template <typename Collection = std::vector<float>, typename Body>
    auto withChunkIfAvailable(Body&& body) {
        using Result = std::invoke_result_t<Body, Collection, double>;
        std::optional<Chunk> chunk = readChunkIfAvailable();
        if constexpr (std::is_void_v<Result>) {
            if (chunk) {
                body(Collection(chunk->chunk.begin(), chunk->chunk.end()), chunk->chunkStartTime);
            }
            return chunk.has_value();
        } else {
            if (!chunk) {
                return std::optional<Result>();
            }
            return std::optional<Result>(
                body(Collection(chunk->chunk.begin(), chunk->chunk.end()), chunk->chunkStartTime));
        }
    }

private:
    // All below run with mutex_ held exclusively.
    void appendLocked(std::span<const float> samples);
    void appendZerosLocked(std::int64_t count, std::int64_t followingSamples);
    std::int64_t prepareLocked(std::int64_t count, std::int64_t cap, std::int64_t shift);
    void forgetLocked(std::int64_t count);
    std::int64_t capacity() const { return std::int64_t(buffer_.size()); }

    void deliverChunks();
    void startTask(const std::shared_ptr<const AsyncCallback>& callback, Chunk chunk);

    const double sampleRate_;
    const double chunkDuration_;
    const double chunkSkip_;
    const std::int64_t chunkSize_;
    const std::int64_t skipSize_;
    const AudioStreamChunkingStrategy chunkingStrategy_;
    const AudioConverter converter_;

    mutable std::shared_mutex mutex_;
    std::int64_t writeIndex_ = 0;
    std::shared_ptr<const Callback> callback_;
    std::int64_t temporaryChunkSize_ = 0;
    double bufferStartTime_ = 0.0;
    std::vector<float> buffer_;

    std::mutex tasksMutex_;
    std::vector<std::future<void>> tasks_;
};

} // namespace kestrune
