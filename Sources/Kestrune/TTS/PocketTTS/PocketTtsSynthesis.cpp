/*
 * Delivers speech as a stream of frames or as a finished WAV result, using the bound model store.
 * The overloads that take a voice name load its data and pass on to those that take voice data;
 * synthesize() drains the stream from synthesizeStreaming() through collectSynthesis(). Streaming
 * splits on the store's placement: aneState relays the frames of a session, while other placements
 * gather constants, chunks, models and starting state into a Setup for a StreamingGenerator.
 */
#include "PocketTtsSynthesis.h"

#include "Kestrune/Shared/Audio/AudioWAV.h"
#include "Kestrune/TTS/Shared/AudioPostProcessor.h"
#include "PocketTtsDecoding.h"
#include "PocketTtsModelStoreContext.h"
#include "PocketTtsSessionSetup.h"
#include "PocketTtsSynthesisInputs.h"
#include "PocketTtsSynthesizerLogger.h"
#include "PocketTtsTextChunking.h"

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>

namespace kestrune::PocketTtsSynthesizer {

namespace {

// The frames of a session, passed on as they come; a reader that stops
// listening cancels the session at its next frame.
AudioFrameStream framesOf(std::shared_ptr<PocketTtsSession> session) {
    // The lambda's copy of the pointer keeps the session alive while frames are relayed, after the
    // caller has given up its own.
    return AudioFrameStream::start([session](const Channel<AudioFrame>& stream) {
        const Channel<AudioFrame> frames = session->frames();
        while (std::optional<AudioFrame> frame = frames.next()) {
            if (!stream.send(std::move(*frame))) {
                session->cancel();
                return;
            }
        }
    });
}

std::string twoDecimals(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

} // namespace

GenerationModels generationModelsOf(const PocketTtsModelStore& store) {
    ml::MLModel condModel = store.condStep();
    ml::MLModel stepModel = store.flowlmStep();
    ml::MLModel flowModel = store.flowDecoder();
    ml::MLModel mimiModel = store.mimiDecoder();
    PocketTtsLayerKeys condLayerKeys = store.condStepLayerKeys();
    std::optional<PocketTtsLayerKeys> prefillKeys = store.condPrefillStepLayerKeys();
    // Prefill needs both the model and its layer keys. If either is lacking, condModel fills the
    // model slot below and the flag tells prefillKVCache() which case applies.
    const bool useCondPrefill = store.hasCondPrefill() && prefillKeys.has_value();
    ml::MLModel prefillModel = useCondPrefill ? store.condPrefill() : condModel;
    PocketTtsLayerKeys flowlmLayerKeys = store.flowLMStepLayerKeys();
    PocketTtsMimiKeys mimiKeys = store.mimiDecoderKeys();
    // Values are matched by position and several share the type MLModel, so two swapped models
    // would still compile.
    return GenerationModels{condModel, prefillModel,  useCondPrefill, stepModel,       flowModel,
                            mimiModel, condLayerKeys, prefillKeys,    flowlmLayerKeys, mimiKeys};
}

// Joins two draws into 64 bits: 1 and 2 give 0x0000000100000002. The cast comes before the shift,
// because shifting a 32-bit value by 32 is undefined.
std::uint64_t randomSeed() {
    std::random_device device;
    const auto high = static_cast<std::uint64_t>(device());
    const auto low = static_cast<std::uint64_t>(device());
    return (high << 32) ^ low;
}

AudioFrameStream makeStream(StreamingGenerator::Setup setup) {
    // Shared ownership keeps the generator alive for as long as the stream's producer needs it,
    // and lets the lambda be copied without copying the models and state.
    auto generator = std::make_shared<StreamingGenerator>(std::move(setup));
    return AudioFrameStream::start(
        [generator](const Channel<AudioFrame>& stream) { generator->generate(stream); });
}

AudioFrameStream synthesizeStreaming(std::string_view text, const PocketTtsVoiceData& voiceData,
                                     const SynthesisOptions& options) {
    const PocketTtsModelStore& store = requireModelStore();
    logger().info("PocketTTS streaming synthesis with custom voice: '" + std::string(text) + "'");
    if (store.placement() == PocketTtsModelPlacement::aneState) {
        // The session receives the token limit itself, so the text is handed over whole instead of
        // being chunked here.
        std::shared_ptr<PocketTtsSession> session =
            makeStateSession(voiceData, options.temperature, options.seed, options.language,
                             options.maxTokensPerChunk);
        session->enqueue(std::string(text));
        session->finish();
        return framesOf(std::move(session));
    }
    PocketTtsConstantsBundle constants = store.constants();
    std::vector<TextChunk> chunks = chunkTextWithMetadata(
        text, constants.tokenizer, options.maxTokensPerChunk, options.language);
    GenerationModels models = generationModelsOf(store);
    const std::filesystem::path root = store.repoDir();
    MimiState mimiState = loadMimiInitialState(root, models.mimiKeys);
    ml::MLMultiArray bosEmb = createBosEmbedding(constants.bosEmbedding);
    // The optional is tested, not its value, so an explicit seed of 0 is honoured.
    const std::uint64_t seed = options.seed ? *options.seed : randomSeed();
    // constants and models are moved from here, so the chunks, the Mimi state and the BOS array,
    // which read them, must be made first.
    StreamingGenerator::Setup setup{
        std::move(constants), voiceData,         std::move(chunks), std::move(models),
        std::move(mimiState), std::move(bosEmb), SeededRNG(seed),   options.temperature,
        options.language};
    return makeStream(std::move(setup));
}

AudioFrameStream synthesizeStreaming(std::string_view text, const std::string& voice,
                                     const SynthesisOptions& options) {
    PocketTtsModelStore& store = requireModelStore();
    const PocketTtsVoiceData voiceData = store.voiceData(voice);
    return synthesizeStreaming(text, voiceData, options);
}

SynthesisResult collectSynthesis(AudioFrameStream stream, bool deEss,
                                 std::chrono::steady_clock::time_point start) {
    SynthesisResult result;
    while (std::optional<AudioFrame> frame = stream.next()) {
        result.samples.insert(result.samples.end(), frame->samples.begin(), frame->samples.end());
        ++result.frameCount;
    }
    // Taken before post-processing and WAV encoding, so the logged time covers the synthesis
    // alone.
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    logger().info("Generated " + std::to_string(result.frameCount) + " frames in " +
                  twoDecimals(elapsed.count()) + "s");
    const auto sampleRate = static_cast<float>(PocketTtsConstants::audioSampleRate);
    // The samples are altered in place before encoding, so result.samples and the WAV data hold
    // the same processed sound.
    if (deEss) {
        AudioPostProcessor::applyTtsPostProcessing(result.samples, sampleRate, -3.0f, false);
    }
    result.audio = AudioWAV::data(result.samples, sampleRate, true);
    logger().info("Audio duration: " +
                  twoDecimals(static_cast<double>(result.samples.size()) / sampleRate) + "s");
    return result;
}

SynthesisResult synthesize(std::string_view text, const PocketTtsVoiceData& voiceData,
                           const SynthesisOptions& options, bool deEss) {
    // Called for its failure alone: without a bound store it throws before anything is logged or
    // timed.
    requireModelStore();
    logger().info("PocketTTS synthesizing with custom voice: '" + std::string(text) + "'");
    // The clock starts before the stream is set up, so chunking and loading the starting state
    // count towards the logged time.
    const auto start = std::chrono::steady_clock::now();
    return collectSynthesis(synthesizeStreaming(text, voiceData, options), deEss, start);
}

SynthesisResult synthesize(std::string_view text, const std::string& voice,
                           const SynthesisOptions& options, bool deEss) {
    PocketTtsModelStore& store = requireModelStore();
    // The voice is loaded before the other overload starts its clock, so this load is not part of
    // the logged time.
    const PocketTtsVoiceData voiceData = store.voiceData(voice);
    return synthesize(text, voiceData, options, deEss);
}

} // namespace kestrune::PocketTtsSynthesizer
