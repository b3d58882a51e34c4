#include "Kestrune/Shared/Errors/ASRError.h"
#include "Kestrune/Shared/Text/UnicodeText.h"
#include "NemotronEnergyGate.h"
#include "NemotronMultilingualDecoder.h"
#include "NemotronMultilingualDecodingState.h"
#include "NemotronMultilingualMelCache.h"
#include "NemotronSpeculativeBlankDecoder.h"
#include "NemotronStagedChunkEncoder.h"
#include "StreamingNemotronMultilingualAsrManager.h"

#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

namespace kestrune {
namespace {

using ml::MLFeatureValue;
using ml::MLMultiArray;
using Clock = std::chrono::steady_clock;

// One encoder frame covers 1280 samples (80 ms at 16 kHz).
constexpr std::int64_t samplesPerEncoderFrame = 1280;

std::uint64_t nanosSince(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// What the staged encoder needs to prepare the next chunk on the caches
// this chunk leaves; nothing without a next chunk.
std::optional<NemotronStagedChunkEncoder::Inputs>
stagedInputs(std::optional<std::vector<float>> nextChunkSamples,
             const StreamingNemotronMultilingualAsrManager::Models& models,
             const StreamingNemotronMultilingualAsrManager::StreamState& stream,
             const StreamingNemotronMultilingualAsrManager::StepBuffers& stepBuffers,
             const NemotronMultilingualStreamingConfig& config, std::int32_t promptId,
             float threshold) {
    if (!nextChunkSamples) {
        return std::nullopt;
    }
    return NemotronStagedChunkEncoder::Inputs{
        std::move(*nextChunkSamples),
        *models.preprocessor,
        *models.encoder,
        stream.cacheChannel,
        stream.cacheTime,
        stream.cacheLen,
        stream.melCache,
        stepBuffers.audioInputBuf,
        stepBuffers.audioLenBuf,
        promptId,
        config.totalMelFrames,
        config.melFeatures,
        config.preEncodeCache,
        threshold,
    };
}

} // namespace

// What one chunk works on: a copy of the fields it needs, taken under the
// lock so that the models run outside it, and what its steps produce.
struct StreamingNemotronMultilingualAsrManager::ChunkWork {
    NemotronMultilingualDecodingState decoding;
    NemotronMultilingualStreamingConfig config;
    StreamState stream;
    std::int32_t promptId = 0;
    float threshold = 0;
    std::optional<MLMultiArray> encoded;
    std::optional<MLMultiArray> encoderProj;
    // The speculative windows counted while decoding.
    Statistics windows;
};

bool StreamingNemotronMultilingualAsrManager::smartSpeculativeEnabled() {
    const char* value = std::getenv(smartSpeculativeVariable);
    if (value == nullptr) {
        return true;
    }
    const std::string lowered = UnicodeText::lowercased(value);
    return lowered != "0" && lowered != "false" && lowered != "no";
}

void StreamingNemotronMultilingualAsrManager::processChunk(
    std::span<const float> samples, std::optional<std::vector<float>> nextChunkSamples) {
    ChunkWork work;
    work.threshold = NemotronEnergyGate::vadRmsThreshold();
    if (!takeChunkWork(samples, work)) {
        return;
    }
    encodeChunk(samples, work);
    // Joined, its result dropped, whenever this scope is left by an error.
    NemotronStagedChunkEncoder staged(
        stagedInputs(std::move(nextChunkSamples), work.decoding.models, work.stream,
                     work.decoding.stepBuffers, work.config, work.promptId, work.threshold));
    const std::int64_t frames = work.encoded->shape().size() == 3 ? work.encoded->shape()[2] : 0;
    decodeChunk(work, frames);

    std::optional<NemotronStagedChunkEncoder::Result> prepared = staged.take();
    const std::lock_guard lock(stateMutex_);
    if (prepared) {
        stream_.prefetchedEncoded = std::move(prepared->encoded);
        stream_.prefetchedEncoderProj = std::move(prepared->encoderProj);
        stream_.cacheChannel = std::move(prepared->cacheChannel);
        stream_.cacheTime = std::move(prepared->cacheTime);
        stream_.cacheLen = std::move(prepared->cacheLen);
        stream_.melCache = std::move(prepared->newMelCache);
    }
    absoluteFrameBase_ += frames;
    processedChunks_ += 1;
}

bool StreamingNemotronMultilingualAsrManager::takeChunkWork(std::span<const float> samples,
                                                            ChunkWork& work) {
    const std::lock_guard lock(stateMutex_);
    if (!models_.preprocessor || !models_.encoder || !stream_.cacheChannel || !stream_.cacheTime ||
        !stream_.cacheLen || !stream_.hState || !stream_.cState || !tokenizer_) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    statistics_.chunkCount += 1;
    const NemotronEnergyGate::Verdict verdict = NemotronEnergyGate::apply(
        samples, work.threshold, NemotronEnergyGate::vadHangoverChunks(), vadConsecutiveLowChunks_);
    if (verdict == NemotronEnergyGate::Verdict::drop) {
        statistics_.vadSkipCount += 1;
        absoluteFrameBase_ += static_cast<std::int64_t>(samples.size()) / samplesPerEncoderFrame;
        return false;
    }
    work.config = config_;
    work.stream = stream_;
    work.promptId = currentPromptId_;
    NemotronMultilingualDecodingState& decoding = work.decoding;
    decoding.blankIdx = config_.blankIdx;
    decoding.langTagTokenIds = config_.langTagTokenIds;
    decoding.models = models_;
    decoding.predictionOptions = predictionOptions_;
    decoding.stepBuffers = stepBuffers_;
    decoding.tokenizer = tokenizer_;
    decoding.partialCallback = partialCallback_;
    decoding.absoluteFrameBase = absoluteFrameBase_;
    decoding.accumulatedTokenIds = accumulatedTokenIds_;
    decoding.accumulatedTokenTimings = accumulatedTokenTimings_;
    decoding.firstDetectedLanguage = firstDetectedLanguage_;
    decoding.hState = stream_.hState;
    decoding.cState = stream_.cState;
    decoding.lastToken = stream_.lastToken;
    return true;
}

void StreamingNemotronMultilingualAsrManager::encodeChunk(std::span<const float> samples,
                                                          ChunkWork& work) {
    const Clock::time_point start = Clock::now();
    if (!work.stream.prefetchedEncoded) {
        runEncoder(samples, work, start);
        return;
    }
    work.encoded = *work.stream.prefetchedEncoded;
    work.encoderProj = work.stream.prefetchedEncoderProj;
    const std::lock_guard lock(stateMutex_);
    stream_.prefetchedEncoded.reset();
    stream_.prefetchedEncoderProj.reset();
    statistics_.prepNanos += nanosSince(start);
}

void StreamingNemotronMultilingualAsrManager::runEncoder(
    std::span<const float> samples, ChunkWork& work, std::chrono::steady_clock::time_point start) {
    const Models& models = work.decoding.models;
    const NemotronMultilingualStreamingConfig& config = work.config;
    StreamState& stream = work.stream;
    const std::optional<MLMultiArray> rawMel = NemotronMultilingualMelCache::runPreprocessorPure(
        samples, *models.preprocessor, work.decoding.stepBuffers.audioInputBuf,
        work.decoding.stepBuffers.audioLenBuf);
    if (!rawMel) {
        throw ASRError::processingFailed("Preprocessor failed to produce mel output");
    }
    {
        const std::lock_guard lock(stateMutex_);
        statistics_.prepNanos += nanosSince(start);
    }
    const Clock::time_point encStart = Clock::now();
    const MLMultiArray mel = NemotronMultilingualMelCache::prependMelCachePure(
        stream.melCache, *rawMel, config.totalMelFrames, config.melFeatures, config.preEncodeCache);
    const ml::MLPredictionOptions defaultOptions;
    const ml::MLDictionaryFeatureProvider output = NemotronStagedChunkEncoder::runEncoder(
        *models.encoder, mel, *stream.cacheChannel, *stream.cacheTime, *stream.cacheLen,
        work.promptId, config.totalMelFrames,
        work.decoding.predictionOptions.encoder ? *work.decoding.predictionOptions.encoder
                                                : defaultOptions);
    // The caches first: a stored output backing is rewritten by the
    // encoder's next run, and a missing cache output keeps the old one.
    std::optional<MLMultiArray> cacheChannel = output.multiArray("cache_channel_out");
    std::optional<MLMultiArray> cacheTime = output.multiArray("cache_time_out");
    std::optional<MLMultiArray> cacheLen = output.multiArray("cache_len_out");
    stream.cacheChannel = cacheChannel ? cacheChannel : stream.cacheChannel;
    stream.cacheTime = cacheTime ? cacheTime : stream.cacheTime;
    stream.cacheLen = cacheLen ? cacheLen : stream.cacheLen;
    {
        const std::lock_guard lock(stateMutex_);
        stream_.cacheChannel = stream.cacheChannel;
        stream_.cacheTime = stream.cacheTime;
        stream_.cacheLen = stream.cacheLen;
    }
    const std::optional<MLMultiArray> encodedOutput = output.multiArray("encoded");
    if (!encodedOutput) {
        throw ASRError::processingFailed("Encoder failed to produce output");
    }
    work.encoded = encodedOutput;
    work.encoderProj = output.multiArray("encoder_proj");
    const std::uint64_t encNanos = nanosSince(encStart);
    stream.melCache = NemotronMultilingualMelCache::extractMelCachePure(*rawMel, config.melFeatures,
                                                                        config.preEncodeCache);
    const std::lock_guard lock(stateMutex_);
    statistics_.encNanos += encNanos;
    stream_.melCache = stream.melCache;
}

void StreamingNemotronMultilingualAsrManager::decodeChunk(ChunkWork& work, std::int64_t frames) {
    NemotronMultilingualDecodingState& decoding = work.decoding;
    const Models& models = decoding.models;
    const Clock::time_point decStart = Clock::now();
    try {
        if (smartSpeculativeEnabled() && models.jointNoEncProjBatched && models.decoder &&
            work.encoderProj) {
            NemotronSpeculativeBlankDecoder speculative(decoding, work.windows);
            NemotronMultilingualDecoder::DecoderCursor cursor{decoding.lastToken, *decoding.hState,
                                                              *decoding.cState};
            std::vector<std::int64_t> newTokens;
            speculative.decode(*work.encoded, *work.encoderProj, frames, cursor, newTokens);
            decoding.decNanos += nanosSince(decStart);
            decoding.lastToken = cursor.token;
            decoding.hState = std::move(cursor.h);
            decoding.cState = std::move(cursor.c);
            if (!newTokens.empty() && decoding.partialCallback) {
                decoding.partialCallback(
                    decoding.tokenizer->decode(decoding.accumulatedTokenIds).text);
            }
        } else {
            NemotronMultilingualDecoder decoder(decoding);
            decoder.decodeChunk(*work.encoded, work.encoderProj, decStart);
        }
    } catch (...) {
        const std::lock_guard lock(stateMutex_);
        storeDecodedTokensLocked(work);
        throw;
    }
    const std::lock_guard lock(stateMutex_);
    storeDecodedTokensLocked(work);
    statistics_.decNanos += decoding.decNanos;
    stream_.hState = std::move(decoding.hState);
    stream_.cState = std::move(decoding.cState);
    stream_.lastToken = decoding.lastToken;
    if (decoding.stepBuffers.encProjBatchReusable) {
        stepBuffers_.encProjBatchReusable = decoding.stepBuffers.encProjBatchReusable;
    }
}

void StreamingNemotronMultilingualAsrManager::storeDecodedTokensLocked(ChunkWork& work) {
    accumulatedTokenIds_ = std::move(work.decoding.accumulatedTokenIds);
    accumulatedTokenTimings_ = std::move(work.decoding.accumulatedTokenTimings);
    firstDetectedLanguage_ = std::move(work.decoding.firstDetectedLanguage);
    statistics_.specWindowsTotal += work.windows.specWindowsTotal;
    statistics_.specWindowsAllBlank += work.windows.specWindowsAllBlank;
    statistics_.specWindowsHitNonBlank += work.windows.specWindowsHitNonBlank;
}

} // namespace kestrune
