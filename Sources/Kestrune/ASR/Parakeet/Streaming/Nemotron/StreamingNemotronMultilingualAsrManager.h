#pragma once

#include "Kestrune/ASR/Parakeet/Streaming/PendingSampleBuffer.h"
#include "Kestrune/ASR/TokenTiming.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/ML/MLModelConfiguration.h"
#include "Kestrune/ML/MLMultiArray.h"
#include "Kestrune/ML/MLPredictionOptions.h"
#include "Kestrune/ML/MLState.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "Kestrune/Shared/Download/DownloadProgress.h"
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "NemotronMultilingualStreamingConfig.h"
#include "NemotronMultilingualTokenizer.h"
#include "SharedNemotronMultilingualModels.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {

// Live recognition of one audio stream with the multilingual Nemotron
// cache-aware streaming transducer. The encoder is told the stream's
// language through a prompt id; optionally the prediction network is seeded
// with the language's tag token (the forced prefix), so decoding continues
// as if the model had named the language itself. Models come from a model
// folder or from a set preloaded once and shared by many recognizers; the
// stream state (encoder caches, decoder state, tokens) is always the
// recognizer's own.
//
// Thread-safe: every field lies behind one short state lock that is never
// held across a model call, so a model running for one operation does not
// block the getters. One driver calls the operations of one stream in order;
// reset() may come from another thread at any time, and a chunk that was
// running then stores nothing into the new stream.
class StreamingNemotronMultilingualAsrManager {
public:
    using PartialCallback = std::function<void(const std::string&)>;

    // The model slots. A decode path is present when a fused model is, or
    // both the bare decoder and joint.
    struct Models {
        std::optional<ml::MLModel> preprocessor;
        std::optional<ml::MLModel> encoder;
        std::optional<ml::MLModel> decoder;
        std::optional<ml::MLModel> joint;
        std::optional<ml::MLModel> decoderJoint;
        std::optional<ml::MLModel> decoderJointArgmax;
        std::optional<ml::MLModel> decoderJointNoEncProj;
        std::optional<ml::MLModel> jointNoEncProjBatched;
        // Frames the batched joint takes at once.
        std::int64_t jointNoEncProjBatchedK = 8;
    };

    // What the last finish recorded.
    struct DecodeStats {
        std::int64_t tokenCount = 0;
        std::optional<std::string> detectedLanguage;
        std::int64_t processedChunks = 0;

        friend bool operator==(const DecodeStats&, const DecodeStats&) = default;
    };

    struct FinishResult {
        std::string text;
        std::vector<TokenTiming> timings;
    };

    // Set to "0", "false" or "no" (in any case), windows of frames are no
    // longer decoded speculatively; read at every chunk.
    static constexpr const char* smartSpeculativeVariable = "KESTRUNE_ENABLE_SMART_SPECULATIVE";

    // Output arrays allocated once per loaded model.
    struct PredictionOptionsSet {
        std::optional<ml::MLPredictionOptions> encoder;
        std::optional<ml::MLPredictionOptions> decoder;
        std::optional<ml::MLPredictionOptions> joint;
        std::optional<ml::MLPredictionOptions> decoderJoint;
        std::optional<ml::MLPredictionOptions> decoderJointArgmax;
        std::optional<ml::MLPredictionOptions> decoderJointNoEncProj;
        std::optional<ml::MLPredictionOptions> jointNoEncProjBatched;
    };

    // Input arrays refilled for every chunk and decode step.
    struct StepBuffers {
        // [1, encoderDim, 1] float32.
        std::optional<ml::MLMultiArray> encoderStepBuf;
        // [1, 1, 640] float32.
        std::optional<ml::MLMultiArray> encoderProjStepBuf;
        // K projected frames for the batched joint, made on first use.
        std::optional<ml::MLMultiArray> encProjBatchReusable;
        // [1, 1] int32.
        std::optional<ml::MLMultiArray> tokenInputBuf;
        // [1] int32 holding 1.
        std::optional<ml::MLMultiArray> tokenLenBuf;
        // [1, chunk samples] float32 and [1] int32, made by the recognizer's
        // own loading.
        std::optional<ml::MLMultiArray> audioInputBuf;
        std::optional<ml::MLMultiArray> audioLenBuf;
    };

    // What carries context from one chunk to the next. A stateless encoder's
    // context travels in the three explicit caches; a stateful one keeps its
    // channel and time context in encoderState and only the cache length
    // travels.
    struct StreamState {
        // float32 of the config's cache shapes, and int32 [1].
        std::optional<ml::MLMultiArray> cacheChannel;
        std::optional<ml::MLMultiArray> cacheTime;
        std::optional<ml::MLMultiArray> cacheLen;
        // The stateful encoder's state, updated in place by every chunk.
        std::optional<ml::MLState> encoderState;
        std::optional<ml::MLMultiArray> melCache;
        std::optional<ml::MLMultiArray> prefetchedMel;
        std::optional<ml::MLMultiArray> prefetchedEncoded;
        std::optional<ml::MLMultiArray> prefetchedEncoderProj;
        // Decoder hidden and cell state, float32 [decoderLayers, 1, decoderHidden].
        std::optional<ml::MLMultiArray> hState;
        std::optional<ml::MLMultiArray> cState;
        // The blank after a reset, the language tag after seeding.
        std::int32_t lastToken = 0;
    };

    struct Statistics {
        std::uint64_t prepNanos = 0;
        std::uint64_t encNanos = 0;
        std::uint64_t decNanos = 0;
        std::int64_t chunkCount = 0;
        std::int64_t vadSkipCount = 0;
        std::int64_t specWindowsTotal = 0;
        std::int64_t specWindowsAllBlank = 0;
        std::int64_t specWindowsHitNonBlank = 0;

        friend bool operator==(const Statistics&, const Statistics&) = default;
    };

    // Nothing is loaded; the built-in metadata is in effect. Without a
    // configuration the models run on the CPU and Neural Engine with
    // low-precision accumulation allowed.
    explicit StreamingNemotronMultilingualAsrManager(
        std::optional<ml::MLModelConfiguration> configuration = std::nullopt);

    StreamingNemotronMultilingualAsrManager(const StreamingNemotronMultilingualAsrManager&) =
        delete;
    StreamingNemotronMultilingualAsrManager&
    operator=(const StreamingNemotronMultilingualAsrManager&) = delete;

    // The environment's compute-unit choice for one model (see
    // NemotronMultilingualModelSetup::computeUnitOverride).
    static ml::MLModelConfiguration computeUnitOverride(std::string_view name,
                                                        const ml::MLModelConfiguration& base,
                                                        const AppLogger& logger);
    // Output backings for a model's fixed-shape outputs except the loop-back
    // ones; nothing without a model or such outputs.
    static std::optional<ml::MLPredictionOptions> makePredictionOptions(const ml::MLModel* model);

    // Loads a model folder into this recognizer: "metadata.json", the
    // preprocessor and encoder, whichever optional decode models the folder
    // holds (of the fused ones only the most preferred not yet loaded:
    // decoder_joint_argmax, then decoder_joint_noencproj, then
    // decoder_joint), the batched joint and its width K, "tokenizer.json";
    // then a fresh stream state, the prediction options, the step buffers
    // and a warm-up; a stateful encoder gets a state of its own. Each model
    // is taken compiled or compiled once from its package, with the compute
    // units its KESTRUNE_*_CU variable may choose. Every field is replaced
    // as soon as its step succeeds, so a failure part-way leaves the earlier
    // steps' results; optional models the folder lacks keep what an earlier
    // load gave them. Throws ASRError(processingFailed) when "metadata.json"
    // or a required model is missing; errors of the metadata, the models and
    // the vocabulary are passed on.
    void loadModels(const std::filesystem::path& directory);
    // Runs the preprocessor, the encoder (on the current caches and prompt),
    // one decode path and the batched joint once on zero inputs, so the
    // first chunk meets models that have already run. Changes no field and
    // never throws: a failed prediction is dropped and the next one runs.
    // Does nothing without the preprocessor, the encoder and the stream
    // state. loadModels() ends with it.
    void warmupModels();

    // The script family of a language code's variant: "latin" when the
    // lower-cased code begins with en, es, fr, it, pt or de, else
    // "multilingual".
    static std::string languageDirectory(std::string_view languageCode);
    // The folder of the language's variant for this chunk size,
    // <root>/nemotron-multilingual/<family>/<chunkMs>ms, where root defaults
    // to the package's models folder. A folder holding "metadata.json" is
    // returned as it is, without network access. Otherwise its compiled
    // files are fetched from the hub (packages are left out), with
    // "metadata.json" last, so a download cut off part-way never looks
    // complete. Hub errors (the offline error among them) are passed on.
    static std::filesystem::path
    downloadVariant(std::string_view languageCode, std::int64_t chunkMs,
                    const std::optional<std::filesystem::path>& root = std::nullopt,
                    const DownloadProgressHandler& progressHandler = {});
    // downloadVariant(), then preloadShared() on its folder.
    static SharedNemotronMultilingualModels downloadAndPreloadShared(
        std::string_view languageCode, std::int64_t chunkMs,
        const std::optional<std::filesystem::path>& root = std::nullopt,
        const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt,
        const DownloadProgressHandler& progressHandler = {});

    // Loads a model folder once for many recognizers
    // (SharedNemotronMultilingualModels::preload).
    static SharedNemotronMultilingualModels
    preloadShared(const std::filesystem::path& directory,
                  const std::optional<ml::MLModelConfiguration>& configuration = std::nullopt);
    // Installs a shared set: its configuration, metadata, models and
    // tokenizer, then a fresh stream state, the prediction options and the
    // step buffers. A stateful encoder gets a state of this recognizer's
    // own. Runs no warm-up. Throws ASRError(processingFailed), changing
    // nothing, when the set's blank or default prompt id does not fit 32
    // bits; a failure of the fresh state is passed on after the models are
    // installed.
    void loadFromShared(const SharedNemotronMultilingualModels& shared);

    NemotronMultilingualStreamingConfig config() const;
    // Throws ASRError(processingFailed), keeping the old one, when the blank
    // or a prompt id does not fit 32 bits.
    void setConfig(NemotronMultilingualStreamingConfig config);
    ml::MLModelConfiguration mlConfiguration() const;
    void setMlConfiguration(ml::MLModelConfiguration configuration);
    bool appendTerminalPunctuation() const;
    void setAppendTerminalPunctuation(bool enabled);
    Statistics statistics() const;
    void setStatistics(const Statistics& statistics);

    // Replaces any earlier callback.
    void setPartialCallback(PartialCallback callback);

    // Selects the prompt id of the code (the default one for none) from the
    // next chunk on, and with the forced prefix on seeds the decoder with the
    // code's language tag. The stream is not reset. Never throws: a failed
    // seed is logged.
    void setLanguage(const std::optional<std::string>& language);
    // Switching on seeds the decoder as setLanguage() does; switching off
    // leaves an earlier seed in place. Never throws.
    void setForcedPrefix(bool enabled);
    bool forcedPrefixEnabled() const;
    void setPromptId(std::int32_t promptId);
    std::int64_t promptId() const;
    // The first language recorded since the last reset.
    std::optional<std::string> detectedLanguage() const;

    // A new stream on the same models: audio, tokens and timings dropped, a
    // fresh stream state, and the forced language seeded again. Never
    // throws: a failed state rebuild or seed is logged.
    void reset();
    // reset(), then releases the main models, the tokenizer, the caches and
    // the decoder state. Never throws.
    void cleanup();
    // Zero encoder caches with a cache length of 1, a new state for a
    // stateful encoder, zero decoder state and the blank as last token; the
    // look-ahead and mel cache cleared. A failure to make the caches changes
    // nothing; one to make the decoder state is passed on with the caches
    // already replaced.
    void resetStates();

    // The encoder's mel input for a chunk's mel, after the carried frames;
    // and the frames the chunk carries to the next one
    // (NemotronMultilingualMelCache, with the current configuration and
    // mel cache).
    ml::MLMultiArray prependMelCache(const ml::MLMultiArray& chunkMel) const;
    ml::MLMultiArray extractMelCache(const ml::MLMultiArray& chunkMel) const;

    // Converts to 16 kHz mono and buffers, running no model; works before
    // loading. A conversion failure appends nothing.
    void appendAudio(const AudioPCMBuffer& buffer);
    // Converts, then process(samples).
    std::string process(const AudioPCMBuffer& buffer);
    // Buffers the samples and decodes every complete chunk, each handed the
    // chunk after it when that is already buffered, so it is encoded while
    // the current one decodes. Returns "" (partial text goes to the
    // callback). Throws ASRError(notInitialized), buffering nothing, without
    // the preprocessor, the encoder and a decode path. A failing chunk's
    // error is passed on and the chunk stays buffered for the next call.
    std::string process(std::span<const float> samples);
    // Decodes what is buffered as one last chunk padded with zeros (only the
    // first chunk when more is buffered), then returns the text of the
    // tokens since the last finish and records its statistics and timings;
    // the stream goes on from here. Throws ASRError(notInitialized) without
    // models or tokenizer; when the chunk fails, its padded samples stay
    // buffered and the tokens stay.
    std::string finish();
    FinishResult finishWithTokenTimings();
    DecodeStats lastDecodeStats() const;
    std::vector<TokenTiming> getTokenTimings() const { return accumulatedTokenTimings(); }
    // The text of the tokens since the last finish, untidied.
    std::string getPartialTranscript();
    // Trimmed, first character in upper case, and "." (or "。" for a
    // language beginning "zh" or "ja") unless it already ends a sentence. A
    // text of white space only is returned as it is.
    static std::string tidyTerminalPunctuation(std::string_view text,
                                               const std::optional<std::string>& language);

    // Decodes one chunk of 16 kHz samples into the stream's tokens, carrying
    // the encoder caches, mel cache and decoder state into the next chunk.
    // A quiet chunk may be dropped by the energy gate (the stream's frame
    // count still advances). `nextChunkSamples`, the next call's chunk, is
    // preprocessed and encoded meanwhile on a thread of its own, and that
    // call then starts decoding at once (not for a stateful encoder, whose
    // state only the chunk itself may advance). Throws
    // ASRError(notInitialized) without models, caches, decoder state or
    // tokenizer; on a failure while decoding, the decoder state is kept as it
    // was before the chunk and the tokens already found stay. A chunk handed
    // over while reset() runs is ignored.
    void processChunk(std::span<const float> samples,
                      std::optional<std::vector<float>> nextChunkSamples);
    static bool smartSpeculativeEnabled();

    Models models() const;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer() const;
    PredictionOptionsSet predictionOptions() const;
    StepBuffers stepBuffers() const;
    StreamState streamState() const;
    // Samples buffered and not yet decoded.
    std::size_t bufferedSampleCount() const;
    std::vector<std::int64_t> accumulatedTokenIds() const;
    std::vector<TokenTiming> accumulatedTokenTimings() const;
    std::vector<TokenTiming> lastFinishTokenTimings() const;
    std::int64_t processedChunks() const;
    std::int64_t absoluteFrameBase() const;

private:
    // The compiled bundle of one model of a folder, compiling its package
    // into the folder on first use (ModelBundleLocator).
    std::filesystem::path locateModelBundle(const std::filesystem::path& directory,
                                            std::string_view compiled,
                                            std::string_view uncompiled) const;
    // Locates model `name` of the folder (compiled, else compiled once from
    // its package) and loads it with the base configuration, or the one the
    // environment variable chooses when one is given.
    ml::MLModel loadModelBundle(const std::filesystem::path& directory, std::string_view name,
                                std::optional<std::string_view> computeUnitVariable) const;
    // The seven prediction options of the loaded models.
    void installPredictionOptions();
    // The encoder, projected-frame and token step buffers; a buffer that
    // cannot be made leaves the encoder ones unset and the others as they
    // were.
    void installStepBuffers(const NemotronMultilingualStreamingConfig& config);
    // The chunk's audio and its length; a buffer that cannot be made is left
    // as it was.
    void installAudioBuffers(const NemotronMultilingualStreamingConfig& config);
    std::size_t chunkSampleCount() const;
    std::size_t readOffset() const;
    // The read offset and the stream it belongs to, read together.
    struct ReadPosition {
        std::size_t offset = 0;
        std::uint64_t generation = 0;
    };
    ReadPosition readPosition() const;
    std::uint64_t streamGeneration() const;
    // Runs `store` under the state lock unless a reset has begun since
    // `generation` was read: whatever a chunk of the old stream found must
    // not land in the new one.
    template <typename Store>
    void storeIfSameStream(std::uint64_t generation, Store&& store) {
        const std::lock_guard lock(stateMutex_);
        if (generation == streamGeneration_) {
            std::forward<Store>(store)();
        }
    }
    // Runs the decoder once on the language tag of the current code when the
    // forced prefix is on and a decoder, its state and a tokenizer exist.
    // Model and array errors are passed on.
    void applyForcedPrefixIfNeeded();
    // The same, with a failure logged instead of thrown.
    void applyForcedPrefixLogged();

    // processChunk() for a chunk of the stream `generation` names. False,
    // doing nothing, when a reset has replaced that stream or is still
    // building the new one: the chunk is left for a later call.
    bool processStreamChunk(std::uint64_t generation, std::span<const float> samples,
                            std::optional<std::vector<float>> nextChunkSamples);

    // The steps of processChunk(). ChunkWork holds what one chunk works on.
    struct ChunkWork;
    enum class ChunkStart { decode, droppedByEnergyGate, refused };
    // Copies what the chunk needs under the lock, unless the chunk's stream
    // is gone or being reset (refused), or the energy gate drops the chunk,
    // counting the skip.
    ChunkStart takeChunkWork(std::span<const float> samples, ChunkWork& work);
    // The chunk's encoder output: the one prefetched for it, else
    // runEncoder()'s.
    void encodeChunk(std::span<const float> samples, ChunkWork& work);
    // The preprocessor and encoder on the chunk and the carried caches;
    // the new caches and mel cache are stored as soon as they exist.
    void runEncoder(std::span<const float> samples, ChunkWork& work,
                    std::chrono::steady_clock::time_point start);
    // Decodes the encoded frames, speculatively when it can. The tokens
    // found are stored even when decoding fails, the decoder state only
    // when it succeeds.
    void decodeChunk(ChunkWork& work, std::int64_t frames);
    void storeDecoded(ChunkWork& work, bool succeeded);

    const AppLogger logger_;
    const AudioConverter audioConverter_;
    PendingSampleBuffer pending_;
    // Samples at the front of pending_ already decoded; dropped once they
    // pass 16 chunk lengths. Touched by the stream's driver and reset().
    std::size_t audioBufferOffset_ = 0;

    mutable std::mutex stateMutex_;
    // Moved on by every reset as it begins. A chunk notes it when it takes
    // its work and stores its results only while it is unchanged.
    std::uint64_t streamGeneration_ = 0;
    // Resets under way; no chunk starts while the new stream is being built.
    int resetsInProgress_ = 0;
    Models models_;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer_;
    NemotronMultilingualStreamingConfig config_;
    bool appendTerminalPunctuation_ = false;
    std::vector<std::int64_t> accumulatedTokenIds_;
    std::vector<TokenTiming> accumulatedTokenTimings_;
    std::int64_t absoluteFrameBase_ = 0;
    std::vector<TokenTiming> lastFinishTokenTimings_;
    std::optional<std::string> firstDetectedLanguage_;
    StreamState stream_;
    PredictionOptionsSet predictionOptions_;
    StepBuffers stepBuffers_;
    Statistics statistics_;
    std::int64_t vadConsecutiveLowChunks_ = 0;
    std::int32_t currentPromptId_ = 0;
    std::optional<std::string> currentLanguageCode_;
    bool useForcedPrefix_ = false;
    PartialCallback partialCallback_;
    std::int64_t processedChunks_ = 0;
    std::int64_t lastFinishTokenCount_ = 0;
    std::optional<std::string> lastFinishDetectedLanguage_;
    std::int64_t lastFinishProcessedChunks_ = 0;
    ml::MLModelConfiguration mlConfiguration_;
};

} // namespace kestrune
