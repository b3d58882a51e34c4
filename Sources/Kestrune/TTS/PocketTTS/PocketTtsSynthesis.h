#pragma once

#include "PocketTtsAudioFrameStream.h"
#include "PocketTtsConstants.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsModelStore.h"
#include "PocketTtsStreamingGenerator.h"
#include "PocketTtsSynthesisResult.h"
#include "PocketTtsVoiceData.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text to 24 kHz PocketTTS speech with the models of the model store bound
// by withModelStore(): whole (samples and WAV) or as a stream of
// frames. Every entry first throws PocketTTSError (processingFailed) when no
// store is bound, then the store's errors for a voice, model, key set or
// constant it lacks.
namespace kestrune::PocketTtsSynthesizer {

struct SynthesisOptions {
    float temperature = PocketTtsConstants::temperature;
    // A fresh random seed when absent.
    std::optional<std::uint64_t> seed;
    std::int64_t maxTokensPerChunk = PocketTtsConstants::maxTokensPerChunk;
    PocketTtsLanguage language = PocketTtsLanguage::english;
};

// The whole text's samples, de-essed when asked, and their WAV encoding.
// The stream's error ends the call.
SynthesisResult synthesize(std::string_view text, const std::string& voice,
                           const SynthesisOptions& options, bool deEss);
SynthesisResult synthesize(std::string_view text, const PocketTtsVoiceData& voiceData,
                           const SynthesisOptions& options, bool deEss);

// The text's frames as they are generated. With the "ane-state" placement
// a stateful session speaks the whole text as one utterance, so its frames
// carry an utterance index.
AudioFrameStream synthesizeStreaming(std::string_view text, const std::string& voice,
                                     const SynthesisOptions& options);
AudioFrameStream synthesizeStreaming(std::string_view text, const PocketTtsVoiceData& voiceData,
                                     const SynthesisOptions& options);

// The store's separate models and keys, read in a fixed order; the first
// one missing throws the store's error. The conditioning model stands in
// for the batched one unless the store has both that model and its keys.
GenerationModels generationModelsOf(const PocketTtsModelStore& store);

// 64 bits from the system's random source.
std::uint64_t randomSeed();

// Starts a generator on its own thread and returns its stream at once.
AudioFrameStream makeStream(StreamingGenerator::Setup setup);

// Joins a stream's frames and encodes them: what synthesize() does with its
// stream. `start` is when the synthesis began, for the log.
SynthesisResult collectSynthesis(AudioFrameStream stream, bool deEss,
                                 std::chrono::steady_clock::time_point start);

} // namespace kestrune::PocketTtsSynthesizer
