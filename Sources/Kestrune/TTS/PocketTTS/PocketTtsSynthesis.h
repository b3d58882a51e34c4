#pragma once

#include "PocketTtsAudioFrameStream.h"
#include "PocketTtsConstants.h"
#include "PocketTtsLanguage.h"
#include "PocketTtsStreamingGenerator.h"
#include "PocketTtsSynthesisResult.h"
#include "PocketTtsVoiceData.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Text to 24 kHz PocketTTS speech with the separate models of the model
// store bound by withModelStore(): whole (samples and WAV) or as a stream of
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

// The text's frames as they are generated.
AudioFrameStream synthesizeStreaming(std::string_view text, const std::string& voice,
                                     const SynthesisOptions& options);
AudioFrameStream synthesizeStreaming(std::string_view text, const PocketTtsVoiceData& voiceData,
                                     const SynthesisOptions& options);

// Starts a generator on its own thread and returns its stream at once.
AudioFrameStream makeStream(StreamingGenerator::Setup setup);

// Joins a stream's frames and encodes them: what synthesize() does with its
// stream. `start` is when the synthesis began, for the log.
SynthesisResult collectSynthesis(AudioFrameStream stream, bool deEss,
                                 std::chrono::steady_clock::time_point start);

} // namespace kestrune::PocketTtsSynthesizer
