#pragma once

#include <cstdint>
#include <string_view>

// The PocketTTS engine's fixed numbers.
namespace kestrune::PocketTtsConstants {

// Sample rate of all produced audio, in Hz.
inline constexpr std::int64_t audioSampleRate = 24000;
// Samples the Mimi decoder produces per generated frame (80 ms).
inline constexpr std::int64_t samplesPerFrame = 1920;
// Width of one generated latent frame, and length of the BOS embedding.
inline constexpr std::int64_t latentDim = 32;
// Width of the flow language model's hidden state.
inline constexpr std::int64_t transformerDim = 1024;
// Width of one text-embedding row.
inline constexpr std::int64_t embeddingDim = 1024;
// Tokenizer pieces, that is rows of the text embedding table.
inline constexpr std::int64_t vocabSize = 4001;
// LSD steps run inside the fused flow-decoder model.
inline constexpr std::int64_t numLsdSteps = 8;
// Most conditioning positions handed to one conditioning-prefill call.
inline constexpr std::int64_t condPrefillMaxTokens = 256;
// Default sampling temperature; the flow decoder's noise is scaled by its
// square root.
inline constexpr float temperature = 0.7f;
// Threshold on the end-of-speech logit.
inline constexpr float eosThreshold = -4.0f;
// Frames still generated after end of speech for a short text.
inline constexpr std::int64_t shortTextPadFrames = 3;
// Frames still generated after end of speech for any other text.
inline constexpr std::int64_t longTextExtraFrames = 1;
// Frames the streaming paths add after end of speech is detected.
inline constexpr std::int64_t extraFramesAfterDetection = 2;
// A sentence-start text of fewer words than this counts as short.
inline constexpr std::int64_t shortTextWordThreshold = 5;
// Default upper bound of tokenizer tokens per text chunk.
inline constexpr std::int64_t maxTokensPerChunk = 50;
// Capacity of every layer's key-value cache, in positions.
inline constexpr std::int64_t kvCacheMaxLen = 512;
// Voice used when the caller names none.
inline constexpr std::string_view defaultVoice = "alba";
// Most frames of a voice prompt.
inline constexpr std::int64_t voicePromptLength = 125;
// Folder under the speech-synthesis cache root holding the model repositories.
inline constexpr std::string_view defaultModelsSubdirectory = "Models";

} // namespace kestrune::PocketTtsConstants
