// Long audio decoded with the best of three chunk layouts, chosen on its
// first chunks.
#include "ChunkProcessor.h"
#include "DualDecodeFigures.h"
#include "Kestrune/ASR/Parakeet/AsrManager.h"
#include "Kestrune/Shared/ASRConstants.h"
#include "Kestrune/Shared/Concurrency/CancellationError.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kestrune {
namespace {

using TokenList = std::vector<ChunkProcessor::TokenTuple>;

constexpr std::int64_t frameSamples = ASRConstants::samplesPerEncoderFrame;
constexpr std::int64_t arbitrationChunkSamples = 239360;
constexpr std::int64_t warmupCapSamples = 8960;
// With ten chunks in layout A, chunks 1, 2 and 3 are probed; with three, chunks 1 and 2 are.
constexpr std::int64_t lastProbeChunk = 3;
constexpr double frameSeconds = 0.08;

// Half the overlap in whole frames. An overlap that is not a number counts
// as none, and a huge one is held to a range the conversion can take.
std::int64_t agreementToleranceFrames(double overlapSeconds) {
    // NaN is replaced first, because clamp would let it through and converting it to an integer is
    // undefined.
    const double frames = std::isnan(overlapSeconds) ? 0.0 : overlapSeconds / frameSeconds;
    const double limit = double(std::int64_t(1) << 52);
    // The conversion and the halving both drop the fraction: an overlap of 2.0 seconds is 25
    // frames and gives 12.
    return std::int64_t(std::clamp(frames, -limit, limit)) / 2;
}

} // namespace

// The warm-up counts against the chunk length, so a warmed chunk reads no more audio than a plain
// one. With start 230400 and a warm-up of 8960 it reads from 221440 to 460800, again 239360
// samples. The warm-up must not exceed start, or the read would begin before the first sample.
std::vector<ChunkProcessor::TokenTuple>
ChunkProcessor::decodeChunkAt(AsrManager& decoder, std::int64_t start, std::int64_t warmupSamples,
                              int decoderLayers, std::int64_t maxModelSamples,
                              std::optional<Language> language,
                              const std::stop_token& stopToken) const {
    const std::int64_t nominalEnd =
        start + std::max(arbitrationChunkSamples - warmupSamples, frameSamples);
    const std::int64_t end = std::min(nominalEnd, totalSamples_);
    if (start >= end) {
        return {};
    }
    const std::int64_t readStart = start - warmupSamples;
    // The last-chunk flag is taken from the uncut end. The warm-up is not passed as context: the
    // offset points at the start of the read, and the frame of `start` goes along to mark where
    // the chunk's own part begins.
    ChunkWindow window{readSamples(readStart, end - readStart, maxModelSamples), 0, readStart,
                       nominalEnd >= totalSamples_,
                       warmupSamples > 0 ? std::optional<std::int64_t>(start / frameSamples)
                                         : std::nullopt};
    return decodeWindow(decoder, std::move(window), decoderLayers, maxModelSamples, language,
                        stopToken);
}

// Decodes the first chunk once, decodes the next few in all three layouts, lets the figures choose
// a layout and decodes the rest in that one alone. Layout A follows pauses without warm-up, B
// follows pauses with warm-up, and C uses regular strides. Chunks are decoded one after another on
// a single worker, so the list is already in time order for the merge.
ASRResult ChunkProcessor::processWithDualDecodeArbitration(
    AsrManager& manager, std::span<AsrManager* const> workers, int decoderLayers,
    std::int64_t maxModelSamples, std::optional<AsrModelVersion> /*modelVersion*/,
    std::chrono::steady_clock::time_point startTime,
    const std::function<void(double)>& progressHandler, std::optional<Language> language,
    const std::stop_token& stopToken) const {
    AsrManager& decoder = workers.empty() ? manager : *workers.front();
    const auto decode = [&](std::int64_t start, std::int64_t warmup) {
        return decodeChunkAt(decoder, start, warmup, decoderLayers, maxModelSamples, language,
                             stopToken);
    };

    const std::int64_t stride = strideSamples(arbitrationChunkSamples);
    const std::vector<ChunkStartDecision> startsA =
        silenceAlignedChunkStarts(arbitrationChunkSamples, stride, false);
    const std::vector<ChunkStartDecision> startsB =
        silenceAlignedChunkStarts(arbitrationChunkSamples, stride, true);
    const std::vector<ChunkStartDecision> startsC = regularChunkStarts(stride);
    const auto countA = std::int64_t(startsA.size());
    const auto report = [&](std::int64_t finishedChunks) {
        if (progressHandler) {
            // Progress is measured against A's count, but B, C or the tail may need more chunks,
            // hence the cap at 1.0.
            progressHandler(std::min(double(finishedChunks) / double(countA), 1.0));
        }
    };

    std::vector<TokenList> chunks;
    chunks.reserve(startsA.size());
    // The opening chunk has no audio before it to warm up on, so one decode serves all three
    // layouts. This needs at least one start in layout A.
    chunks.push_back(decode(startsA.front().start, 0));
    report(1);

    // Chunks 1 to lastProbe are decoded with every layout; a layout whose
    // chunk is the same as A's shares A's tokens.
    std::vector<TokenList> probeA;
    std::vector<TokenList> probeB;
    std::vector<TokenList> probeC;
    const std::int64_t lastProbe = countA > 1 ? std::min(countA - 1, lastProbeChunk) : 0;
    if (lastProbe > 0) {
        CancellationError::throwIfStopRequested(stopToken);
    }
    for (std::int64_t index = 1; index <= lastProbe; ++index) {
        const auto slot = std::size_t(index);
        const ChunkStartDecision& a = startsA[slot];
        TokenList tokensA = decode(a.start, 0);

        TokenList tokensB;
        if (slot >= startsB.size()) {
            tokensB = tokensA;
        } else if (const ChunkStartDecision& b = startsB[slot]; b.useWarmupPrefix) {
            // A warmed chunk hears different audio than A's even at the same start, so the tokens
            // are shared only at start 0, where the warm-up is cut to nothing.
            tokensB = b.start == 0 && a.start == 0
                          ? tokensA
                          : decode(b.start, std::min(b.start, warmupCapSamples));
        } else {
            tokensB = b.start == a.start ? tokensA : decode(b.start, 0);
        }

        // A layout with fewer starts than A borrows A's tokens for the missing slot, which keeps
        // the three probe lists equally long.
        TokenList tokensC = slot >= startsC.size() || startsC[slot].start == a.start
                                ? tokensA
                                : decode(startsC[slot].start, 0);

        probeA.push_back(std::move(tokensA));
        probeB.push_back(std::move(tokensB));
        probeC.push_back(std::move(tokensC));
        if (index < lastProbe) {
            CancellationError::throwIfStopRequested(stopToken);
        }
    }

    const std::int64_t tolerance = agreementToleranceFrames(overlapSeconds_);
    const DualDecodeFigures figures = DualDecodeFigures::measure(probeA, probeB, probeC, tolerance);
    const DualDecodeChoice chosen = figures.choice();
    logger_.debug(figures.describe(chosen));

    std::vector<TokenList>& probe = chosen == DualDecodeChoice::b   ? probeB
                                    : chosen == DualDecodeChoice::c ? probeC
                                                                    : probeA;
    // The probes follow the opening chunk, so `chunks` now holds lastProbe + 1 entries and the
    // main loop can go on at that index.
    std::ranges::move(probe, std::back_inserter(chunks));
    if (lastProbe > 0) {
        report(lastProbe + 1);
    }

    const std::vector<ChunkStartDecision>& layout = chosen == DualDecodeChoice::b   ? startsB
                                                    : chosen == DualDecodeChoice::c ? startsC
                                                                                    : startsA;
    // Warm-up applies to layout B alone. Limiting it to the start keeps the read from going below
    // sample 0: a start of 5000 gets 5000 samples, not 8960.
    const auto warmupOf = [&](const ChunkStartDecision& decision) {
        return chosen == DualDecodeChoice::b && decision.useWarmupPrefix
                   ? std::min(decision.start, warmupCapSamples)
                   : 0;
    };
    for (auto index = std::size_t(lastProbe + 1); index < layout.size(); ++index) {
        CancellationError::throwIfStopRequested(stopToken);
        const ChunkStartDecision& next = layout[index];
        chunks.push_back(decode(next.start, warmupOf(next)));
        report(std::int64_t(index) + 1);
    }

    // Starts moved back into pauses can leave the last planned chunk short
    // of the end; the tail is decoded in further chunks one stride apart,
    // as the regular path does, so no audio is dropped.
    std::int64_t lastStart = layout.back().start;
    // This has to match the end computed in decodeChunkAt. A warmed last chunk covers less new
    // audio, and leaving out the warm-up here would overstate how far the decoding got.
    std::int64_t lastEnd =
        lastStart + std::max(arbitrationChunkSamples - warmupOf(layout.back()), frameSamples);
    while (lastEnd < totalSamples_) {
        CancellationError::throwIfStopRequested(stopToken);
        lastStart += stride;
        lastEnd = lastStart + arbitrationChunkSamples;
        chunks.push_back(decode(lastStart, 0));
        report(std::int64_t(chunks.size()));
    }
    return assembleChunks(manager, std::move(chunks), startTime);
}

} // namespace kestrune
