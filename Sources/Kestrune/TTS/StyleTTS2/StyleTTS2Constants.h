#pragma once

#include <array>
#include <cstdint>

// The fixed numbers of the StyleTTS2 engine.
namespace kestrune::StyleTTS2Constants {

// Sample rate in Hz of the audio the engine returns; reference audio is
// converted to it before its mel spectrogram is taken.
inline constexpr std::int64_t sampleRate = 24000;
// Output samples per acoustic frame.
inline constexpr std::int64_t hopSamples = 300;
// Samples cut from the end of every decoded waveform.
inline constexpr std::int64_t tailTrimSamples = 50;
// Padded token length of the default BERT and sampler models, used for 1 to
// 57 tokens.
inline constexpr std::int64_t defaultBertTokens = 57;
// Padded token lengths of the length-bucketed BERT and sampler models,
// ascending; above 57 tokens the first bucket not smaller than the count is
// used, and above the last no bucket fits.
inline constexpr std::array<std::int64_t, 3> bucketTokenSizes{64, 128, 256};

// The reference spectrogram.
inline constexpr std::int64_t melNFFT = 2048;
inline constexpr std::int64_t melWinLength = 1200;
inline constexpr std::int64_t melHopLength = 300;
inline constexpr std::int64_t melNMels = 80;
// The rate the mel filters are placed for (not the 24 kHz of the audio).
inline constexpr std::int64_t melFilterSampleRate = 16000;
inline constexpr float melLogMean = -4.0F;
inline constexpr float melLogStd = 4.0F;
inline constexpr float melLogEpsilon = 1e-5F;

// The style diffusion schedule.
inline constexpr std::int64_t diffusionSteps = 5;
inline constexpr double sigmaMin = 0.0001;
inline constexpr double sigmaMax = 3.0;
inline constexpr double rhoSchedule = 9.0;

// Weights of the predicted style in the two halves of the style vector.
inline constexpr float defaultAlpha = 0.3F;
inline constexpr float defaultBeta = 0.7F;
// The aligned features are shifted by one frame before the prosody and
// decoder stages.
inline constexpr bool applyHifiganAsrShift = true;

// Length of a style vector; elements before refSplit feed the decoder
// stages ("ref"), the rest the duration and F0 stages ("s").
inline constexpr std::int64_t styleDim = 256;
inline constexpr std::int64_t refSplit = 128;

} // namespace kestrune::StyleTTS2Constants
