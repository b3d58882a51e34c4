#pragma once

#include "Kestrune/ASR/ASRResult.h"
#include "Kestrune/ASR/Parakeet/AsrModelVersion.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtHypothesis.h"
#include "Kestrune/ASR/Parakeet/Decoder/TdtVocabulary.h"
#include "Kestrune/Shared/Audio/AudioSampleSource.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/Text/Language.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stop_token>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kestrune {

class AsrManager;

// Carries one recording longer than a model window through chunked
// recognition: how long each chunk is, where each one starts (on a regular
// grid or moved into pauses), and how the token lists of overlapping chunks
// are joined at their seams. A value; the sample source is shared and only
// read, in short windows, so a memory-mapped recording is never loaded whole.
class ChunkProcessor {
public:
    // One decoded token: its id, the global encoder frame (80 ms) it was
    // emitted at, its confidence and its length in encoder frames.
    struct TokenTuple {
        std::int64_t token = 0;
        std::int64_t timestamp = 0;
        float confidence = 0;
        std::int64_t duration = 0;

        friend bool operator==(const TokenTuple&, const TokenTuple&) = default;
    };

    // A token of a seam's overlap, with its position in its whole chunk list
    // and its time span in seconds.
    struct IndexedToken {
        std::int64_t index = 0;
        TokenTuple token;
        double start = 0;
        double end = 0;

        friend bool operator==(const IndexedToken&, const IndexedToken&) = default;
    };

    // The first new sample of a chunk, and whether to decode it behind a
    // warm-up prefix.
    struct ChunkStartDecision {
        std::int64_t start = 0;
        bool useWarmupPrefix = false;

        friend bool operator==(const ChunkStartDecision&, const ChunkStartDecision&) = default;
    };

    // All in samples.
    struct ChunkLayout {
        std::int64_t chunkSamples = 0;
        std::int64_t strideSamples = 0;
        std::int64_t melContextSamples = 0;
        std::int64_t warmupPrefixSamples = 0;

        friend bool operator==(const ChunkLayout&, const ChunkLayout&) = default;
    };

    // One decoded chunk: its number, its tokens and the pool slot that
    // decoded it.
    struct TaskResult {
        std::int64_t index = 0;
        std::vector<TokenTuple> tokens;
        std::size_t workerIndex = 0;
    };

    // The recognizers that decode chunks: slot 0 is the caller's own, the
    // others are its clones sharing its model set, owned by the pool.
    struct WorkerPool {
        std::vector<AsrManager*> workers;
        std::vector<std::unique_ptr<AsrManager>> owned;

        WorkerPool();
        WorkerPool(WorkerPool&&) noexcept;
        WorkerPool& operator=(WorkerPool&&) noexcept;
        ~WorkerPool();
    };

    // Ids of tokens at which a merged list may start a new stretch: word
    // starts and punctuation.
    using SpliceSafeIds = std::unordered_set<std::int64_t>;
    // Positions of a matched pair in the left and the right overlap list.
    using MatchedPair = std::pair<std::int64_t, std::int64_t>;

    // The values every recognizer uses.
    static constexpr double defaultOverlapSeconds = 2.0;
    static constexpr std::int64_t defaultMelContextSamples = 1280;
    static constexpr std::int64_t defaultNoMelWarmupPrefixFrames = 0;

    // Throws std::invalid_argument for a null source.
    ChunkProcessor(std::shared_ptr<const AudioSampleSource> sampleSource, std::int64_t totalSamples,
                   double overlapSeconds = defaultOverlapSeconds,
                   std::int64_t melContextSamples = defaultMelContextSamples,
                   std::int64_t noMelWarmupPrefixFrames = defaultNoMelWarmupPrefixFrames);

    const AudioSampleSource& sampleSource() const { return *sampleSource_; }
    std::int64_t totalSamples() const { return totalSamples_; }
    const AppLogger& logger() const { return logger_; }
    double overlapSeconds() const { return overlapSeconds_; }
    std::int64_t melContextSamples() const { return melContextSamples_; }
    std::int64_t noMelWarmupPrefixFrames() const { return noMelWarmupPrefixFrames_; }

    // Decoding ----------------------------------------------------------

    // Decodes the whole recording chunk by chunk on a pool of
    // max(parallelChunkConcurrency, 1) recognizers (the manager and its
    // clones), each chunk with a fresh decoder state, and merges the chunks'
    // tokens at their seams. Fractions of the audio launched go to the
    // handler. The first failure of a chunk, a failed read or a stop stops
    // the other chunks, waits for them and is thrown; no partial result.
    ASRResult process(AsrManager& manager, std::chrono::steady_clock::time_point startTime,
                      const std::function<void(double)>& progressHandler,
                      std::optional<Language> language,
                      const std::stop_token& stopToken = {}) const;

    // Decodes the first chunks with three layouts (silence-aligned starts,
    // the same with a warm-up prefix where a start asks for one, regular
    // starts), keeps the layout whose tokens look best and decodes the rest
    // of the recording with it, one chunk after the other on the first
    // worker (the manager itself when there is none). Fractions of the
    // chunks finished go to the handler; a failure or a stop ends the call
    // with that error and no other layout is tried in its place.
    ASRResult processWithDualDecodeArbitration(AsrManager& manager,
                                               std::span<AsrManager* const> workers,
                                               int decoderLayers, std::int64_t maxModelSamples,
                                               std::optional<AsrModelVersion> modelVersion,
                                               std::chrono::steady_clock::time_point startTime,
                                               const std::function<void(double)>& progressHandler,
                                               std::optional<Language> language,
                                               const std::stop_token& stopToken = {}) const;

    // The tokens of the chunk starting at `start`, decoded by `decoder` with
    // `warmupSamples` of audio before it that is seen but not emitted; the
    // window is zero-padded to maxModelSamples. Nothing, and no model call,
    // for a start at or past the end.
    std::vector<TokenTuple> decodeChunkAt(AsrManager& decoder, std::int64_t start,
                                          std::int64_t warmupSamples, int decoderLayers,
                                          std::int64_t maxModelSamples,
                                          std::optional<Language> language,
                                          const std::stop_token& stopToken = {}) const;

    // A decoded window's tokens: none without tokens or encoder frames; a
    // duration list of another length counts as all zeros. Throws
    // ASRError::processingFailed when ids, timestamps and confidences differ
    // in length.
    static std::vector<TokenTuple> tokensFromHypothesis(const TdtHypothesis& hypothesis,
                                                        std::int64_t encoderSequenceLength);

    // The manager followed by count - 1 clones of it; nothing for a count
    // below 1 or a manager without a model set.
    std::optional<WorkerPool> makeWorkerPool(AsrManager& manager, std::int64_t count) const;

    // Layout ------------------------------------------------------------

    // Chunk length, stride, mel context and warm-up prefix for a
    // configuration and the recognizer's model version (none without a
    // model set).
    ChunkLayout chunkLayout(bool melChunkContext,
                            std::optional<AsrModelVersion> modelVersion) const;

    // Distance between the starts of consecutive regular chunks: the chunk
    // less the overlap (at most half a chunk), in whole encoder frames, never
    // below one frame.
    std::int64_t strideSamples(std::int64_t chunkSamples) const;

    // 0, stride, 2 × stride, … below totalSamples, none with a warm-up.
    std::vector<ChunkStartDecision> regularChunkStarts(std::int64_t strideSamples) const;

    // Chunk starts moved from the regular grid into the quietest nearby
    // stretch. Reads audio; a failed read fails the whole call.
    std::vector<ChunkStartDecision> silenceAlignedChunkStarts(std::int64_t chunkSamples,
                                                              std::int64_t strideSamples,
                                                              bool canUseWarmupPrefix) const;

    // False only when the 200 ms after start are all quiet.
    bool shouldUseWarmupPrefix(std::int64_t start) const;

    // Mean square of the samples within halfWindowSamples of centre, clipped
    // to the recording; 0 for an empty window.
    float boundaryEnergyScore(std::int64_t centre, std::int64_t halfWindowSamples) const;

    // Merge -------------------------------------------------------------

    // Nothing for an empty vocabulary, which switches word protection off.
    static std::optional<SpliceSafeIds> spliceSafeTokenIds(const TdtVocabulary& vocabulary);

    // left (the result so far) joined with right (the next chunk), one copy
    // of each token of their common overlap kept.
    std::vector<TokenTuple>
    mergeChunks(std::span<const TokenTuple> left, std::span<const TokenTuple> right,
                const std::optional<SpliceSafeIds>& spliceSafeTokenIds) const;

    // The two lists spliced along matched overlap pairs, in ascending order.
    static std::vector<TokenTuple> mergeUsingMatches(
        std::span<const MatchedPair> matches, std::span<const IndexedToken> overlapLeft,
        std::span<const IndexedToken> overlapRight, std::span<const TokenTuple> left,
        std::span<const TokenTuple> right, const std::optional<SpliceSafeIds>& spliceSafeTokenIds);

    // The position of the nearest safe token at or before endingAt.
    static std::optional<std::int64_t> wordInitialIndex(std::span<const TokenTuple> tokens,
                                                        std::int64_t endingAt,
                                                        const SpliceSafeIds& safeIds);

    // Removes the trailing word (from the last safe token among the last
    // twelve) of tokens; whether anything was removed.
    static bool popSeamWord(std::vector<TokenTuple>& tokens, const SpliceSafeIds& safeIds);

private:
    struct CandidateSearch;

    // One window of audio to decode and how its frames map onto the
    // recording.
    struct ChunkWindow {
        std::vector<float> samples;
        // Samples before the chunk's own start that only give the model context.
        std::int64_t contextSamples = 0;
        // The sample the window's first decoded frame stands for.
        std::int64_t offsetStart = 0;
        bool isLastChunk = false;
        // Set when a warm-up prefix is decoded but not emitted.
        std::optional<std::int64_t> emitAfterFrame;
    };

    static std::vector<TokenTuple> decodeWindow(AsrManager& worker, ChunkWindow window,
                                                int decoderLayers, std::int64_t paddedSamples,
                                                std::optional<Language> language,
                                                const std::stop_token& stopToken);
    // The chunks' token lists merged at their seams, sorted by time, and
    // turned into the manager's result.
    ASRResult assembleChunks(AsrManager& manager, std::vector<std::vector<TokenTuple>> chunks,
                             std::chrono::steady_clock::time_point startTime) const;

    // A zero-filled buffer of count samples (with room for `capacity`) filled
    // from the source.
    std::vector<float> readSamples(std::int64_t offset, std::int64_t count,
                                   std::int64_t capacity = 0) const;
    CandidateSearch searchQuietestFrame(std::int64_t firstFrame, std::int64_t lastFrame,
                                        std::int64_t previous, std::int64_t latest,
                                        std::int64_t fallback) const;
    std::vector<TokenTuple> midpointCut(std::span<const TokenTuple> left,
                                        std::span<const TokenTuple> right, double boundary,
                                        const std::optional<SpliceSafeIds>& safeIds) const;

    std::shared_ptr<const AudioSampleSource> sampleSource_;
    std::int64_t totalSamples_;
    AppLogger logger_;
    double overlapSeconds_;
    std::int64_t melContextSamples_;
    std::int64_t noMelWarmupPrefixFrames_;
};

} // namespace kestrune
