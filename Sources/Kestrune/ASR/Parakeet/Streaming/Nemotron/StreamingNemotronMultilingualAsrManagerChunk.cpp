/*
 * Runs one audio chunk through the preprocessor, encoder and decoder and writes the outcome back
 * to the stream. processStreamChunk copies the shared fields into a ChunkWork under stateMutex_,
 * encodes and decodes on that copy without holding the lock, then stores through
 * storeIfSameStream, so work begun before a reset does not reach the stream that follows it. While
 * a chunk decodes, a stateless encoder can already prepare the next one, whose encoding and caches
 * wait in stream_ for the next call. Encoding has to come before staging, because staging starts
 * from the caches that encoding leaves.
 */
#include "Kestrune/ML/MLFixedFeatureProvider.h"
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
using StreamState = StreamingNemotronMultilingualAsrManager::StreamState;
using Clock = std::chrono::steady_clock;

// One encoder frame covers 1280 samples (80 ms at 16 kHz).
constexpr std::int64_t samplesPerEncoderFrame = 1280;

// steady_clock never runs backwards, so the difference is not negative and the cast to unsigned
// cannot wrap.
std::uint64_t nanosSince(Clock::time_point start) {
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
}

// What the staged encoder needs to prepare the next chunk on the caches
// this chunk leaves; nothing without a next chunk, and nothing for a
// stateful encoder, whose state only the chunk itself may advance.
std::optional<NemotronStagedChunkEncoder::Inputs> stagedInputs(
    std::optional<std::vector<float>> nextChunkSamples,
    const StreamingNemotronMultilingualAsrManager::Models& models, const StreamState& stream,
    const StreamingNemotronMultilingualAsrManager::StepBuffers& stepBuffers,
    const NemotronMultilingualStreamingConfig& config, std::int32_t promptId, float threshold) {
    // A staged run ahead of time would advance encoderState before the current chunk is stored, so
    // a stateful stream encodes its chunks one at a time.
    if (!nextChunkSamples || stream.encoderState) {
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

// Runs the stateful encoder on a chunk's mel with the carried cache length
// and the prompt ("mel_length" is always totalMelFrames); the rest of its
// context lies in `state`, which the run updates in place.
ml::MLDictionaryFeatureProvider
runStatefulEncoder(const ml::MLModel& encoder, const MLMultiArray& mel,
                   const MLMultiArray& cacheLen, std::int32_t promptId, std::int64_t totalMelFrames,
                   const ml::MLState& state, const ml::MLPredictionOptions& options) {
    const MLMultiArray melLength = MLMultiArray::int32Scalar({1}, totalMelFrames);
    const MLMultiArray prompt = MLMultiArray::int32Scalar({1}, promptId);
    const ml::MLFixedFeatureProvider<4> input({{
        {"mel", MLFeatureValue(mel)},
        {"mel_length", MLFeatureValue(melLength)},
        {"cache_len", MLFeatureValue(cacheLen)},
        {"prompt_id", MLFeatureValue(prompt)},
    }});
    return encoder.prediction(input, state, options);
}

// Takes the encoder's cache outputs into `stream`; a missing one keeps the
// old cache. A stateful encoder's state holds its channel and time context,
// so only its cache length comes back.
void takeCacheOutputs(const ml::MLDictionaryFeatureProvider& output, StreamState& stream) {
    // The optional is replaced only when the output exists, so the dereferences of the caches in
    // runEncoder stay valid for the next chunk.
    const auto take = [&output](const char* name, std::optional<MLMultiArray>& cache) {
        if (std::optional<MLMultiArray> value = output.multiArray(name)) {
            cache = std::move(value);
        }
    };
    if (!stream.encoderState) {
        take("cache_channel_out", stream.cacheChannel);
        take("cache_time_out", stream.cacheTime);
    }
    take("cache_len_out", stream.cacheLen);
}

} // namespace

// What one chunk works on: a copy of the fields it needs, taken under the
// lock so that the models run outside it, and what its steps produce.
struct StreamingNemotronMultilingualAsrManager::ChunkWork {
    // The stream the chunk belongs to; its results are stored only while no
    // reset has replaced it.
    std::uint64_t generation = 0;
    // Seeded from the stream by takeChunkWork, changed by the decoder, and moved back by
    // storeDecoded. Until then nothing the decoder finds is visible in the manager's own fields.
    NemotronMultilingualDecodingState decoding;
    NemotronMultilingualStreamingConfig config;
    // encodeChunk moves the caches in this copy forward, and stagedInputs then reads them from
    // here rather than from stream_.
    StreamState stream;
    std::int32_t promptId = 0;
    // The energy gate and the staged encoder get the same value, so both judge loudness by one
    // threshold within a chunk.
    float threshold = 0;
    // Holds a value whenever encodeChunk returns normally; a missing encoder output throws
    // instead.
    std::optional<MLMultiArray> encoded;
    // May stay empty when the encoder gives no projection; decodeChunk then takes the plain
    // decoder.
    std::optional<MLMultiArray> encoderProj;
    // The speculative windows counted while decoding.
    Statistics windows;
};

// Speculative decoding is on unless the variable turns it off, whatever the letter case: "False"
// becomes "false" and disables it, while "off" is not in the list and leaves it on. decodeChunk
// asks again for each chunk, so a changed variable takes effect at the next one.
bool StreamingNemotronMultilingualAsrManager::smartSpeculativeEnabled() {
    const char* value = std::getenv(smartSpeculativeVariable);
    if (value == nullptr) {
        return true;
    }
    const std::string lowered = UnicodeText::lowercased(value);
    return lowered != "0" && lowered != "false" && lowered != "no";
}

// Binds the chunk to the stream current at the call. The result is discarded, so a caller is not
// told when a reset caused the chunk to be refused.
void StreamingNemotronMultilingualAsrManager::processChunk(
    std::span<const float> samples, std::optional<std::vector<float>> nextChunkSamples) {
    processStreamChunk(streamGeneration(), samples, std::move(nextChunkSamples));
}

// Returns false only when the chunk was refused because of a reset. A chunk dropped by the energy
// gate counts as handled and returns true, so process() moves past it. Missing models and failing
// model steps are reported by exceptions.
bool StreamingNemotronMultilingualAsrManager::processStreamChunk(
    std::uint64_t generation, std::span<const float> samples,
    std::optional<std::vector<float>> nextChunkSamples) {
    ChunkWork work;
    work.generation = generation;
    work.threshold = NemotronEnergyGate::vadRmsThreshold();
    const ChunkStart start = takeChunkWork(samples, work);
    if (start != ChunkStart::decode) {
        return start == ChunkStart::droppedByEnergyGate;
    }
    // Afterwards work.stream holds the caches as they stand after this chunk, on both routes: a
    // fresh run updates them here, and a prefetched chunk had them stored together with its
    // encoding.
    encodeChunk(samples, work);
    // Joined, its result dropped, whenever this scope is left by an error.
    NemotronStagedChunkEncoder staged(
        stagedInputs(std::move(nextChunkSamples), work.decoding.models, work.stream,
                     work.decoding.stepBuffers, work.config, work.promptId, work.threshold));
    // The third dimension is the frame count: a shape of {1, 640, 14} gives 14 frames. An output
    // of another rank gives 0.
    const std::int64_t frames = work.encoded->shape().size() == 3 ? work.encoded->shape()[2] : 0;
    decodeChunk(work, frames);

    // Taken only after decoding has succeeded. If decodeChunk throws, this line is not reached and
    // the prepared chunk is discarded with the staged encoder.
    std::optional<NemotronStagedChunkEncoder::Result> prepared = staged.take();
    // The encoding and the caches have to be replaced together: the next chunk skips its encoder
    // run and relies on these caches already including it. With nothing prepared, stream_ keeps
    // what runEncoder stored.
    storeIfSameStream(work.generation, [this, &prepared, frames] {
        if (prepared) {
            stream_.prefetchedEncoded = std::move(prepared->encoded);
            stream_.prefetchedEncoderProj = std::move(prepared->encoderProj);
            stream_.cacheChannel = std::move(prepared->cacheChannel);
            stream_.cacheTime = std::move(prepared->cacheTime);
            stream_.cacheLen = std::move(prepared->cacheLen);
            stream_.melCache = std::move(prepared->newMelCache);
        }
        // Later chunks place their frames from this base, so it moves once the current chunk is
        // decoded. With a base of 28 and 14 frames, the next chunk starts at frame 42.
        absoluteFrameBase_ += frames;
        processedChunks_ += 1;
    });
    return true;
}

StreamingNemotronMultilingualAsrManager::ChunkStart
StreamingNemotronMultilingualAsrManager::takeChunkWork(std::span<const float> samples,
                                                       ChunkWork& work) {
    const std::lock_guard lock(stateMutex_);
    // Later steps dereference these optionals and the tokenizer without asking again, so this
    // check has to cover them before any copy is taken.
    if (!models_.preprocessor || !models_.encoder || !stream_.cacheChannel || !stream_.cacheTime ||
        !stream_.cacheLen || !stream_.hState || !stream_.cState || !tokenizer_) {
        throw ASRError(ASRError::Case::notInitialized);
    }
    // Refusing comes before the counters and the energy gate, so a chunk from a replaced stream
    // leaves no trace in the new stream's statistics or low-chunk count.
    if (work.generation != streamGeneration_ || resetsInProgress_ > 0) {
        return ChunkStart::refused;
    }
    // Counts dropped chunks too, unlike processedChunks_, which grows only after a decode.
    statistics_.chunkCount += 1;
    const NemotronEnergyGate::Verdict verdict = NemotronEnergyGate::apply(
        samples, work.threshold, NemotronEnergyGate::vadHangoverChunks(), vadConsecutiveLowChunks_);
    if (verdict == NemotronEnergyGate::Verdict::drop) {
        statistics_.vadSkipCount += 1;
        // The skipped audio still takes up time, so the base advances as if it had been decoded:
        // 17920 samples are 17920 / 1280 = 14 frames. The division rounds down, so 18000 samples
        // also give 14.
        absoluteFrameBase_ += static_cast<std::int64_t>(samples.size()) / samplesPerEncoderFrame;
        return ChunkStart::droppedByEnergyGate;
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
    // The decoder continues from the full token list, which lets the partial callback deliver the
    // whole transcript and lets storeDecoded replace the list instead of appending to it.
    decoding.accumulatedTokenIds = accumulatedTokenIds_;
    decoding.accumulatedTokenTimings = accumulatedTokenTimings_;
    decoding.firstDetectedLanguage = firstDetectedLanguage_;
    decoding.hState = stream_.hState;
    decoding.cState = stream_.cState;
    decoding.lastToken = stream_.lastToken;
    return ChunkStart::decode;
}

// Fills work.encoded and work.encoderProj, either from the encoding prepared during the previous
// chunk or by running the models now.
void StreamingNemotronMultilingualAsrManager::encodeChunk(std::span<const float> samples,
                                                          ChunkWork& work) {
    const Clock::time_point start = Clock::now();
    if (!work.stream.prefetchedEncoded) {
        runEncoder(samples, work, start);
        return;
    }
    work.encoded = *work.stream.prefetchedEncoded;
    work.encoderProj = work.stream.prefetchedEncoderProj;
    // A prepared encoding belongs to exactly one chunk. Left in stream_, it would be taken again
    // for the following chunk whenever no new one replaced it.
    storeIfSameStream(work.generation, [this] {
        stream_.prefetchedEncoded.reset();
        stream_.prefetchedEncoderProj.reset();
    });
    const std::lock_guard lock(stateMutex_);
    // On this route only the preparation time grows; encNanos is left alone because no encoder ran
    // here.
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
    // Uses the mel cache left by the previous chunk, so this has to happen before stream.melCache
    // is overwritten further down.
    const MLMultiArray mel = NemotronMultilingualMelCache::prependMelCachePure(
        stream.melCache, *rawMel, config.totalMelFrames, config.melFeatures, config.preEncodeCache);
    const ml::MLPredictionOptions defaultOptions;
    // Both branches are lvalues, so the reference binds without a copy; defaultOptions must
    // therefore live until the prediction has finished.
    const ml::MLPredictionOptions& options = work.decoding.predictionOptions.encoder
                                                 ? *work.decoding.predictionOptions.encoder
                                                 : defaultOptions;
    // The stateful run takes its channel and time context from encoderState and needs only the
    // cache length, while the stateless run is handed all three caches as inputs.
    const ml::MLDictionaryFeatureProvider output =
        stream.encoderState
            ? runStatefulEncoder(*models.encoder, mel, *stream.cacheLen, work.promptId,
                                 config.totalMelFrames, *stream.encoderState, options)
            : NemotronStagedChunkEncoder::runEncoder(*models.encoder, mel, *stream.cacheChannel,
                                                     *stream.cacheTime, *stream.cacheLen,
                                                     work.promptId, config.totalMelFrames, options);
    // The caches first: a stored output backing is rewritten by the
    // encoder's next run.
    takeCacheOutputs(output, stream);
    storeIfSameStream(work.generation, [this, &stream] {
        stream_.cacheChannel = stream.cacheChannel;
        stream_.cacheTime = stream.cacheTime;
        stream_.cacheLen = stream.cacheLen;
    });
    const std::optional<MLMultiArray> encodedOutput = output.multiArray("encoded");
    if (!encodedOutput) {
        throw ASRError::processingFailed("Encoder failed to produce output");
    }
    work.encoded = encodedOutput;
    work.encoderProj = output.multiArray("encoder_proj");
    const std::uint64_t encNanos = nanosSince(encStart);
    // Cut from the raw mel of this chunk, not from the one with the old cache in front, so that
    // the next chunk is preceded by this chunk's frames.
    stream.melCache = NemotronMultilingualMelCache::extractMelCachePure(*rawMel, config.melFeatures,
                                                                        config.preEncodeCache);
    {
        const std::lock_guard lock(stateMutex_);
        statistics_.encNanos += encNanos;
    }
    storeIfSameStream(work.generation, [this, &stream] { stream_.melCache = stream.melCache; });
}

// Chooses the decoder and makes sure storeDecoded runs once on either outcome. Speculation needs
// the switch, the batched joint model, a separate decoder model and the encoder projection; if one
// is absent, the plain decoder handles the chunk.
void StreamingNemotronMultilingualAsrManager::decodeChunk(ChunkWork& work, std::int64_t frames) {
    NemotronMultilingualDecodingState& decoding = work.decoding;
    const Models& models = decoding.models;
    const Clock::time_point decStart = Clock::now();
    try {
        if (smartSpeculativeEnabled() && models.jointNoEncProjBatched && models.decoder &&
            work.encoderProj) {
            NemotronSpeculativeBlankDecoder speculative(decoding, work.windows);
            // The cursor carries the last token and both decoder states through the speculative
            // run. They return to `decoding` only after it ends normally, so an error leaves the
            // earlier values there.
            NemotronMultilingualDecoder::DecoderCursor cursor{decoding.lastToken, *decoding.hState,
                                                              *decoding.cState};
            std::vector<std::int64_t> newTokens;
            speculative.decode(*work.encoded, *work.encoderProj, frames, cursor, newTokens);
            decoding.decNanos += nanosSince(decStart);
            decoding.lastToken = cursor.token;
            decoding.hState = std::move(cursor.h);
            decoding.cState = std::move(cursor.c);
            // Called without stateMutex_ held, and only when this chunk added tokens. The text
            // covers all accumulated tokens, not just the new ones.
            if (!newTokens.empty() && decoding.partialCallback) {
                decoding.partialCallback(
                    decoding.tokenizer->decode(decoding.accumulatedTokenIds).text);
            }
        } else {
            NemotronMultilingualDecoder decoder(decoding);
            decoder.decodeChunk(*work.encoded, work.encoderProj, decStart);
        }
    } catch (...) {
        // Keeps the tokens found before the error. The rethrow then leaves processStreamChunk
        // before the frame base and the processed-chunk count advance.
        storeDecoded(work, false);
        throw;
    }
    storeDecoded(work, true);
}

void StreamingNemotronMultilingualAsrManager::storeDecoded(ChunkWork& work, bool succeeded) {
    NemotronMultilingualDecodingState& decoding = work.decoding;
    {
        const std::lock_guard lock(stateMutex_);
        // Window counts are added even after an error or a reset, since they describe work done
        // rather than the state of the stream. Decoding time is added for successful chunks only.
        statistics_.specWindowsTotal += work.windows.specWindowsTotal;
        statistics_.specWindowsAllBlank += work.windows.specWindowsAllBlank;
        statistics_.specWindowsHitNonBlank += work.windows.specWindowsHitNonBlank;
        if (succeeded) {
            statistics_.decNanos += decoding.decNanos;
            // Handed back so that the next chunk's copy of stepBuffers_ starts with this buffer.
            // An empty one does not overwrite a buffer kept earlier.
            if (decoding.stepBuffers.encProjBatchReusable) {
                stepBuffers_.encProjBatchReusable = decoding.stepBuffers.encProjBatchReusable;
            }
        }
    }
    // The decoder state only after a whole chunk, the tokens found either way.
    storeIfSameStream(work.generation, [this, &decoding, succeeded] {
        accumulatedTokenIds_ = std::move(decoding.accumulatedTokenIds);
        accumulatedTokenTimings_ = std::move(decoding.accumulatedTokenTimings);
        firstDetectedLanguage_ = std::move(decoding.firstDetectedLanguage);
        if (succeeded) {
            stream_.hState = std::move(decoding.hState);
            stream_.cState = std::move(decoding.cState);
            stream_.lastToken = decoding.lastToken;
        }
    });
}

} // namespace kestrune
