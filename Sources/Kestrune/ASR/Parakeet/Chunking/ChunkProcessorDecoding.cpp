/*
 * Splits long audio into overlapping windows, decodes them in parallel on a pool of workers and
 * joins the tokens into one result. The process method picks the layout, then takes a free worker
 * slot, reads a window and launches its decode as a child task, collecting finished children to
 * get their slots back. Children finish in any order, so their tokens are stored by chunk index
 * and merged from left to right at the end. A failure or a stop leaves through the task group,
 * which joins its children before the workers go away. The arbitration path branches off early but
 * shares the window decoding and the final assembly.
 */
#include "ChunkProcessor.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"
#include "Kestrune/Shared/Concurrency/Channel.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Math/BlasThreadShare.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <exception>
#include <future>
#include <map>
#include <string>

namespace kestrune {
namespace {

using Clock = std::chrono::steady_clock;
using TokenTuple = ChunkProcessor::TokenTuple;
using TaskResult = ChunkProcessor::TaskResult;

constexpr std::int64_t frameSamples = ASRConstants::samplesPerEncoderFrame;
constexpr std::int64_t windowSamples = ASRConstants::maxModelSamples;

// What one chunk's decode needs besides its worker.
struct ChunkJob {
    // Position of the chunk in the audio, and so of its tokens in the results.
    std::int64_t index = 0;
    // The worker that runs the job; it travels with the result so the slot can be freed on
    // collection.
    std::size_t slot = 0;
};

// The chunk decodes in flight: each runs as an asynchronous task and reports
// to one completion channel, so the caller collects whichever finishes
// first. A stop of the caller's token reaches every child through the
// group's own stop source; leaving the group (normally or by an exception)
// stops whatever still runs and joins every child.
class ChunkTaskGroup {
public:
    // If the caller's token is already stopped, the callback runs right here, so later children
    // start with a stopped token.
    explicit ChunkTaskGroup(const std::stop_token& callerToken)
        : link_(callerToken, RequestStop{stop_}) {}
    ~ChunkTaskGroup() {
        // The stop comes before the waits; otherwise leaving after an error would last as long as
        // the decodes still running.
        stop_.request_stop();
        for (auto& [index, child] : children_) {
            child.wait();
        }
    }
    ChunkTaskGroup(const ChunkTaskGroup&) = delete;
    ChunkTaskGroup& operator=(const ChunkTaskGroup&) = delete;

    // Runs the decode of chunk `index` as a child of its own.
    template <typename Decode>
    void launch(std::int64_t index, Decode decode) {
        // The async policy is required: a deferred task would not run until its future is waited
        // on, while collect first waits for the channel. Each index may be in use only once at a
        // time, as it is the key by which collect finds the child.
        children_.emplace(
            index,
            std::async(std::launch::async, [completed = completed_, token = stop_.get_token(),
                                            index, decode = std::move(decode)]() mutable {
                try {
                    completed.send({index, decode(token), nullptr});
                } catch (...) {
                    // The failure travels through the channel rather than the future, so waiting
                    // on a child does not throw and the error surfaces in collect.
                    completed.send({index, TaskResult{}, std::current_exception()});
                }
            }));
    }

    // The next child to finish, joined at once so a finished child holds no
    // thread; its failure is thrown.
    TaskResult collect() {
        // Blocks until some child reports, so it may be called only while a launched child is
        // still uncollected.
        std::optional<Completion> completion = completed_.next();
        const auto child = children_.find(completion->index);
        // The message is sent from inside the task, which may still be returning, so the child is
        // joined before its entry is erased.
        child->second.wait();
        children_.erase(child);
        if (completion->error) {
            std::rethrow_exception(completion->error);
        }
        return std::move(completion->result);
    }

private:
    struct Completion {
        std::int64_t index = 0;
        TaskResult result;
        // Null on success; when set, the result is just a default value.
        std::exception_ptr error;
    };
    struct RequestStop {
        std::stop_source source;
        // Copies of a stop source share one stop state. The copy is needed because this operator
        // is const and the standard's request_stop is not.
        void operator()() const { std::stop_source(source).request_stop(); }
    };

    // Declared before the link because members are built in this order and the callback takes a
    // copy of this source.
    std::stop_source stop_;
    std::stop_callback<RequestStop> link_;
    Channel<Completion> completed_;
    std::map<std::int64_t, std::future<void>> children_;
};

} // namespace

// Turns the decoder's parallel arrays into one record per token. Timestamps and confidences must
// match the tokens in number, or the chunk fails; durations are optional, and if their count
// differs, every token gets 0.
std::vector<TokenTuple> ChunkProcessor::tokensFromHypothesis(const TdtHypothesis& hypothesis,
                                                             std::int64_t encoderSequenceLength) {
    if (hypothesis.ySequence.empty() || encoderSequenceLength == 0) {
        return {};
    }
    const std::size_t tokenCount = hypothesis.ySequence.size();
    if (hypothesis.timestamps.size() != tokenCount ||
        hypothesis.tokenConfidences.size() != tokenCount) {
        throw ASRError::processingFailed("Token, timestamp, and confidence arrays are misaligned");
    }
    const bool durationsFit = hypothesis.tokenDurations.size() == tokenCount;
    std::vector<TokenTuple> tokens;
    tokens.reserve(tokenCount);
    for (std::size_t index = 0; index < tokenCount; ++index) {
        tokens.push_back({hypothesis.ySequence[index], hypothesis.timestamps[index],
                          hypothesis.tokenConfidences[index],
                          durationsFit ? hypothesis.tokenDurations[index] : 0});
    }
    return tokens;
}

std::vector<TokenTuple> ChunkProcessor::decodeWindow(AsrManager& worker, ChunkWindow window,
                                                     int decoderLayers, std::int64_t paddedSamples,
                                                     std::optional<Language> language,
                                                     const std::stop_token& stopToken) {
    // Each window starts from a fresh decoder state, which lets chunks run in any order and on any
    // worker.
    TdtDecoderState state = TdtDecoderState::make(decoderLayers);
    state.reset();
    if (window.samples.empty()) {
        return {};
    }
    // Taken before the padding, so the model call can tell real audio from the zeros added behind
    // it.
    const auto count = std::int64_t(window.samples.size());
    if (count < paddedSamples) {
        window.samples.resize(std::size_t(paddedSamples), 0.0F);
    }
    // Counts the frames of the chunk's own audio without its context. A partial frame counts as
    // whole, so 2.5 frames become 3.
    const auto actualFrames = static_cast<std::int64_t>(
        std::ceil(double(count - window.contextSamples) / double(frameSamples)));
    const std::optional<std::int64_t> initialTimeIndex =
        window.emitAfterFrame ? std::optional<std::int64_t>(0) : std::nullopt;
    // Offsets are passed in frames from the start of the recording, because the merge compares
    // token times across chunks.
    const AsrManager::InferenceResult inference = worker.executeMLInferenceWithTimings(
        std::move(window.samples), count, actualFrames, state, window.contextSamples / frameSamples,
        window.isLastChunk, window.offsetStart / frameSamples, language, window.emitAfterFrame,
        initialTimeIndex, stopToken);
    return tokensFromHypothesis(inference.hypothesis, inference.encoderSequenceLength);
}

// Folds the chunks from the left: the merged list so far is always the earlier side and the next
// chunk the later one, so the chunks must come in time order. No chunks give an empty token list,
// and a single chunk needs no splice ids.
ASRResult ChunkProcessor::assembleChunks(AsrManager& manager,
                                         std::vector<std::vector<TokenTuple>> chunks,
                                         Clock::time_point startTime) const {
    std::vector<TokenTuple> merged;
    if (chunks.size() == 1) {
        merged = std::move(chunks.front());
    } else if (chunks.size() > 1) {
        const std::optional<SpliceSafeIds> safe =
            spliceSafeTokenIds(manager.tokenPostProcessor()->vocabulary());
        merged = std::move(chunks.front());
        for (std::size_t index = 1; index < chunks.size(); ++index) {
            merged = mergeChunks(merged, chunks[index], safe);
        }
    }
    if (merged.size() >= 2) {
        // A seam can mix tokens of two decodes whose times cross slightly. The stable sort puts
        // them in order and keeps pieces with the same timestamp in their spoken sequence.
        std::ranges::stable_sort(merged, {}, &TokenTuple::timestamp);
    }
    std::vector<std::int64_t> tokenIds;
    std::vector<std::int64_t> timestamps;
    std::vector<float> confidences;
    std::vector<std::int64_t> durations;
    for (const TokenTuple& token : merged) {
        tokenIds.push_back(token.token);
        timestamps.push_back(token.timestamp);
        confidences.push_back(token.confidence);
        durations.push_back(token.duration);
    }
    const double processingTime = std::chrono::duration<double>(Clock::now() - startTime).count();
    return manager.assembleResult(tokenIds, timestamps, confidences, durations,
                                  double(totalSamples_) / double(manager.config().sampleRate),
                                  processingTime);
}

// The special members are defined here, where AsrManager is complete, as destroying the owned
// clones requires. Moving a pool leaves its raw worker pointers valid, since the clones themselves
// stay where they are.
ChunkProcessor::WorkerPool::WorkerPool() = default;
ChunkProcessor::WorkerPool::WorkerPool(WorkerPool&&) noexcept = default;
ChunkProcessor::WorkerPool& ChunkProcessor::WorkerPool::operator=(WorkerPool&&) noexcept = default;
ChunkProcessor::WorkerPool::~WorkerPool() = default;

// Slot 0 is the caller's manager, which the pool does not own, and the other slots are clones: a
// count of 4 makes three. If one clone fails, the whole pool is given up, not shortened.
std::optional<ChunkProcessor::WorkerPool> ChunkProcessor::makeWorkerPool(AsrManager& manager,
                                                                         std::int64_t count) const {
    if (count < 1) {
        return std::nullopt;
    }
    WorkerPool pool;
    pool.workers.push_back(&manager);
    for (std::int64_t slot = 1; slot < count; ++slot) {
        std::unique_ptr<AsrManager> worker = manager.makeWorkerClone();
        if (!worker) {
            return std::nullopt;
        }
        pool.workers.push_back(worker.get());
        pool.owned.push_back(std::move(worker));
    }
    logger_.debug("ChunkProcessor using worker pool of size " +
                  std::to_string(pool.workers.size()));
    return pool;
}

ASRResult ChunkProcessor::process(AsrManager& manager, Clock::time_point startTime,
                                  const std::function<void(double)>& progressHandler,
                                  std::optional<Language> language,
                                  const std::stop_token& stopToken) const {
    const ASRConfig& config = manager.config();
    // The count is at least 1, so an empty pool here means that cloning failed; the work then runs
    // on the manager alone.
    std::optional<WorkerPool> pool =
        makeWorkerPool(manager, std::max<std::int64_t>(config.parallelChunkConcurrency, 1));
    if (!pool) {
        pool.emplace();
        pool->workers.push_back(&manager);
    }
    const std::optional<AsrModelVersion> version = manager.modelVersion();
    const int decoderLayers = version == AsrModelVersion::tdtCtc110m ? 1 : 2;
    // A named object, so it lasts until the method returns and covers the arbitration path too.
    const BlasThreadShare blasThreads(static_cast<int>(pool->workers.size()));

    if (config.dualDecodeArbitration && !config.melChunkContext && version == AsrModelVersion::v3) {
        return processWithDualDecodeArbitration(manager, pool->workers, decoderLayers,
                                                windowSamples, version, startTime, progressHandler,
                                                language, stopToken);
    }
    const ChunkLayout layout = chunkLayout(config.melChunkContext, version);
    const bool warmupAllowed = layout.warmupPrefixSamples > 0;
    const std::vector<ChunkStartDecision> starts =
        (version == AsrModelVersion::v3 && !config.melChunkContext) || warmupAllowed
            ? silenceAlignedChunkStarts(layout.chunkSamples, layout.strideSamples, warmupAllowed)
            : regularChunkStarts(layout.strideSamples);

    std::deque<std::size_t> freeSlots;
    for (std::size_t slot = 0; slot < pool->workers.size(); ++slot) {
        freeSlots.push_back(slot);
    }
    std::vector<std::optional<std::vector<TokenTuple>>> results;
    std::int64_t inFlight = 0;
    // Declared after the pool and the results so that it is destroyed first: children hold
    // references to pool workers and must be joined before those go.
    ChunkTaskGroup group(stopToken);
    const auto collect = [&] {
        TaskResult finished = group.collect();
        results[std::size_t(finished.index)] = std::move(finished.tokens);
        freeSlots.push_back(finished.workerIndex);
        --inFlight;
    };

    std::size_t planned = 0;
    ChunkStartDecision current = starts.empty() ? ChunkStartDecision{} : starts.front();
    for (std::int64_t index = 0; current.start < totalSamples_; ++index) {
        CancellationError::throwIfStopRequested(stopToken);
        const std::int64_t start = current.start;
        std::int64_t warm = std::min(start, layout.warmupPrefixSamples);
        // The first chunk has nothing before it and is never warmed.
        const bool warmsUp = index > 0 && current.useWarmupPrefix && warm >= 1;
        if (!warmsUp) {
            warm = 0;
        }
        // Warm-up is taken out of the chunk length, so the window keeps its size, but at least one
        // frame of new audio remains and the loop moves forward.
        const std::int64_t end = start + std::max(layout.chunkSamples - warm, frameSamples);
        const std::int64_t chunkEnd = std::min(end, totalSamples_);
        if (start >= chunkEnd) {
            break;
        }
        // A chunk gets either context or warm-up, never both, so the maximum below is simply
        // whichever is in use.
        const std::int64_t context = index > 0 && !warmsUp ? layout.melContextSamples : 0;
        const std::int64_t readStart = start - std::max(context, warm);

        // A slot is taken before the chunk is read, so no more than one
        // window per worker is held at once.
        while (freeSlots.empty()) {
            collect();
        }
        const ChunkJob job{index, freeSlots.front()};
        // The two kinds of lead-in are described differently. Context is counted in its own field
        // and the offset stays at the chunk's start; warm-up moves the offset back and passes the
        // frame where the chunk proper begins.
        ChunkWindow window{readSamples(readStart, chunkEnd - readStart, windowSamples), context,
                           warmsUp ? start - warm : start, end >= totalSamples_,
                           warmsUp ? std::optional<std::int64_t>(start / frameSamples)
                                   : std::nullopt};
        freeSlots.pop_front();
        // The result slot is made before the launch, so results[index] exists by the time the
        // child is collected.
        results.emplace_back();
        AsrManager& worker = *pool->workers[job.slot];
        // The worker is captured by reference and serves one child at a time, because its slot
        // returns to the free list only after that child is joined.
        group.launch(index, [&worker, job, window = std::move(window), decoderLayers,
                             language](const std::stop_token& token) mutable {
            return TaskResult{job.index,
                              decodeWindow(worker, std::move(window), decoderLayers, windowSamples,
                                           language, token),
                              job.slot};
        });
        ++inFlight;

        if (progressHandler && end < totalSamples_) {
            // Progress follows the audio handed out, not the audio decoded, and the last chunk is
            // not reported here.
            const double fraction = double(chunkEnd) / double(totalSamples_);
            progressHandler(std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0));
        }
        if (end >= totalSamples_) {
            break;
        }
        ++planned;
        // Once the planned starts run out, chunks continue one stride apart without warm-up: with
        // three planned starts, the fourth chunk begins one stride after the third.
        current = planned < starts.size() ? starts[planned]
                                          : ChunkStartDecision{start + layout.strideSamples, false};
        // With every worker busy, one child is collected now; with a single worker this makes the
        // decoding strictly sequential.
        if (freeSlots.empty() && inFlight > 0) {
            collect();
        }
    }
    while (inFlight > 0) {
        // Throwing here is enough to end the work, since the group then stops and joins the
        // remaining children.
        CancellationError::throwIfStopRequested(stopToken);
        collect();
    }

    std::vector<std::vector<TokenTuple>> chunks;
    for (std::optional<std::vector<TokenTuple>>& result : results) {
        if (result) {
            chunks.push_back(std::move(*result));
        }
    }
    return assembleChunks(manager, std::move(chunks), startTime);
}

} // namespace kestrune
