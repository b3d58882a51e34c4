#pragma once

#include "Kestrune/Repo.h"

#include <array>
#include <cstdint>
#include <string>

namespace kestrune {

// The three model geometries of the end-of-utterance streaming models, each
// a model set of its own. A chunk is the window of 16 kHz samples the
// encoder reads; the stream advances by shiftSamples() per chunk, so the
// windows of ms160 and ms320 overlap and those of ms1280 do not.
enum class StreamingChunkSize {
    ms160,
    ms320,
    ms1280,
};

inline constexpr std::array allStreamingChunkSizes{
    StreamingChunkSize::ms160,
    StreamingChunkSize::ms320,
    StreamingChunkSize::ms1280,
};

// Samples fed to the encoder per chunk: 2560, 10080, 20480.
std::int64_t chunkSamples(StreamingChunkSize chunkSize);
// Mel frames of one chunk, (chunkSamples + 512 - 400) / 160 + 1: 17, 64, 129.
std::int64_t melFrames(StreamingChunkSize chunkSize);
// The chunk's length in milliseconds: 160, 630 (a 630 ms window advancing
// 320 ms), 1280.
std::int64_t durationMs(StreamingChunkSize chunkSize);
// The model set's folder name: "160ms", "320ms", "1280ms".
std::string modelSubdirectory(StreamingChunkSize chunkSize);
// Encoder frames decoded per chunk; the rest is look-ahead: 2, 4, 16.
std::int64_t validOutputLen(StreamingChunkSize chunkSize);
// Mel frames of the pre-encode cache: 16, 9, 16.
std::int64_t preCacheSize(StreamingChunkSize chunkSize);
// Samples the stream advances per chunk: 1280, 5120, 20480.
std::int64_t shiftSamples(StreamingChunkSize chunkSize);
// Milliseconds per decoded encoder frame, shiftSamples × 1000 /
// (validOutputLen × 16000) in 32-bit floating point, rounded half away
// from zero: 40, 80, 80.
std::int64_t tokenFrameDurationMs(StreamingChunkSize chunkSize);

// The hub repository of the chunk size's model set.
Repo repo(StreamingChunkSize chunkSize);

} // namespace kestrune
