#pragma once

#include <array>
#include <string_view>

// The fixed numbers the speech recognizers share: the input format, the
// front end's and encoder's frame arithmetic, and the vocabulary marks.
namespace kestrune::ASRConstants {

// Recognizer input, in samples per second.
inline constexpr int sampleRate = 16000;
// The longest audio of one model input, in seconds and in samples.
inline constexpr double maxDurationSeconds = 15.0;
inline constexpr int maxModelSamples = 240000;
inline constexpr double minimumAudioDurationSeconds = 0.3;

// Hop of the mel front end (10 ms) and mel frames per encoder frame.
inline constexpr int melHopSize = 160;
inline constexpr int encoderSubsampling = 8;
inline constexpr int samplesPerEncoderFrame = 1280;
inline constexpr double secondsPerEncoderFrame = 0.08;
inline constexpr int encoderHiddenSize = 1024;
inline constexpr int decoderHiddenSize = 640;
// Standard overlap of neighbouring windows, in encoder frames (2.0 s).
inline constexpr int standardOverlapFrames = 25;

inline constexpr float minConfidence = 0.1f;
inline constexpr float maxConfidence = 1.0f;
inline constexpr double highWERThreshold = 0.15;

// The word-start mark of SentencePiece vocabularies: U+2581 LOWER ONE EIGHTH
// BLOCK (UTF-8 E2 96 81), not the ASCII underscore.
inline constexpr std::string_view sentencePieceWordBoundary = "\xE2\x96\x81";
inline constexpr char32_t sentencePieceWordBoundaryScalar = U'\u2581';

// Vocabulary ids of punctuation marks, in this order.
inline constexpr std::array<int, 3> punctuationTokens{7883, 7952, 7948};

// Encoder frames that cover `samples`: ceil(samples / 1280).
int calculateEncoderFrames(int samples);

// Samples of the shortest audio at `sampleRate` (0.3 s, truncated).
int minimumRequiredSamples(int sampleRate);

} // namespace kestrune::ASRConstants
