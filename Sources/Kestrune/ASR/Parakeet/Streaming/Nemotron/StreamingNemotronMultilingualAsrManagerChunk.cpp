#include "Kestrune/ASR/ASRError.h"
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

} // namespace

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
    // What the chunk works on, taken under the lock; models run outside it.
    NemotronMultilingualDecodingState decoding;
    NemotronMultilingualStreamingConfig config;
    StreamState stream;
    std::int32_t promptId = 0;
    const float threshold = NemotronEnergyGate::vadRmsThreshold();
    {
        const std::lock_guard lock(stateMutex_);
        if (!models_.preprocessor || !models_.encoder || !stream_.cacheChannel ||
            !stream_.cacheTime || !stream_.cacheLen || !stream_.hState || !stream_.cState ||
            !tokenizer_) {
            throw ASRError(ASRError::Case::notInitialized);
        }
        statistics_.chunkCount += 1;
        const NemotronEnergyGate::Verdict verdict = NemotronEnergyGate::apply(
            samples, threshold, NemotronEnergyGate::vadHangoverChunks(), vadConsecutiveLowChunks_);
        if (verdict == NemotronEnergyGate::Verdict::drop) {
            statistics_.vadSkipCount += 1;
            absoluteFrameBase_ +=
                static_cast<std::int64_t>(samples.size()) / samplesPerEncoderFrame;
            return;
        }
        config = config_;
        stream = stream_;
        promptId = currentPromptId_;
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
    }
    const Models& models = decoding.models;

    const Clock::time_point t0 = Clock::now();
    std::optional<MLMultiArray> encoded;
    std::optional<MLMultiArray> encoderProj;
    if (stream.prefetchedEncoded) {
        encoded = *stream.prefetchedEncoded;
        encoderProj = stream.prefetchedEncoderProj;
        const std::lock_guard lock(stateMutex_);
        stream_.prefetchedEncoded.reset();
        stream_.prefetchedEncoderProj.reset();
        statistics_.prepNanos += nanosSince(t0);
    } else {
        const std::optional<MLMultiArray> rawMel =
            NemotronMultilingualMelCache::runPreprocessorPure(samples, *models.preprocessor,
                                                              decoding.stepBuffers.audioInputBuf,
                                                              decoding.stepBuffers.audioLenBuf);
        if (!rawMel) {
            throw ASRError::processingFailed("Preprocessor failed to produce mel output");
        }
        {
            const std::lock_guard lock(stateMutex_);
            statistics_.prepNanos += nanosSince(t0);
        }
        const Clock::time_point encStart = Clock::now();
        const MLMultiArray mel = NemotronMultilingualMelCache::prependMelCachePure(
            stream.melCache, *rawMel, config.totalMelFrames, config.melFeatures,
            config.preEncodeCache);
        const ml::MLPredictionOptions defaultOptions;
        const ml::MLDictionaryFeatureProvider output = NemotronStagedChunkEncoder::runEncoder(
            *models.encoder, mel, *stream.cacheChannel, *stream.cacheTime, *stream.cacheLen,
            promptId, config.totalMelFrames,
            decoding.predictionOptions.encoder ? *decoding.predictionOptions.encoder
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
        encoded = encodedOutput;
        encoderProj = output.multiArray("encoder_proj");
        const std::uint64_t encNanos = nanosSince(encStart);
        stream.melCache = NemotronMultilingualMelCache::extractMelCachePure(
            *rawMel, config.melFeatures, config.preEncodeCache);
        const std::lock_guard lock(stateMutex_);
        statistics_.encNanos += encNanos;
        stream_.melCache = stream.melCache;
    }

    std::optional<NemotronStagedChunkEncoder::Inputs> stagedInputs;
    if (nextChunkSamples) {
        stagedInputs = NemotronStagedChunkEncoder::Inputs{
            std::move(*nextChunkSamples),
            *models.preprocessor,
            *models.encoder,
            stream.cacheChannel,
            stream.cacheTime,
            stream.cacheLen,
            stream.melCache,
            decoding.stepBuffers.audioInputBuf,
            decoding.stepBuffers.audioLenBuf,
            promptId,
            config.totalMelFrames,
            config.melFeatures,
            config.preEncodeCache,
            threshold,
        };
    }
    // Joined, its result dropped, whenever this scope is left by an error.
    NemotronStagedChunkEncoder staged(std::move(stagedInputs));

    const Clock::time_point decStart = Clock::now();
    const std::int64_t frames = encoded->shape().size() == 3 ? encoded->shape()[2] : 0;
    Statistics windows;
    try {
        if (smartSpeculativeEnabled() && models.jointNoEncProjBatched && models.decoder &&
            encoderProj) {
            NemotronSpeculativeBlankDecoder speculative(decoding, windows);
            NemotronMultilingualDecoder::DecoderCursor cursor{decoding.lastToken, *decoding.hState,
                                                              *decoding.cState};
            std::vector<std::int64_t> newTokens;
            speculative.decode(*encoded, *encoderProj, frames, cursor, newTokens);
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
            decoder.decodeChunk(*encoded, encoderProj, decStart);
        }
    } catch (...) {
        const std::lock_guard lock(stateMutex_);
        accumulatedTokenIds_ = std::move(decoding.accumulatedTokenIds);
        accumulatedTokenTimings_ = std::move(decoding.accumulatedTokenTimings);
        firstDetectedLanguage_ = std::move(decoding.firstDetectedLanguage);
        statistics_.specWindowsTotal += windows.specWindowsTotal;
        statistics_.specWindowsAllBlank += windows.specWindowsAllBlank;
        statistics_.specWindowsHitNonBlank += windows.specWindowsHitNonBlank;
        throw;
    }
    {
        const std::lock_guard lock(stateMutex_);
        accumulatedTokenIds_ = std::move(decoding.accumulatedTokenIds);
        accumulatedTokenTimings_ = std::move(decoding.accumulatedTokenTimings);
        firstDetectedLanguage_ = std::move(decoding.firstDetectedLanguage);
        statistics_.specWindowsTotal += windows.specWindowsTotal;
        statistics_.specWindowsAllBlank += windows.specWindowsAllBlank;
        statistics_.specWindowsHitNonBlank += windows.specWindowsHitNonBlank;
        statistics_.decNanos += decoding.decNanos;
        stream_.hState = std::move(decoding.hState);
        stream_.cState = std::move(decoding.cState);
        stream_.lastToken = decoding.lastToken;
        if (decoding.stepBuffers.encProjBatchReusable) {
            stepBuffers_.encProjBatchReusable = decoding.stepBuffers.encProjBatchReusable;
        }
    }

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

} // namespace kestrune
