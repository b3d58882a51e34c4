#pragma once

#include "VelmoraCore/Audio/Files/TranscriptionAudioSampleBuffer.h"

#include <filesystem>

// Loads an audio file's samples for the engines that take raw samples.
// Stateless; usable from any thread.
namespace velmora::TranscriptionAudioSampleReader {

// The first channel's samples at the file's own rate; further channels are
// ignored, nothing is mixed or resampled. A file that fails validation with
// the 0.1 s minimum throws TranscriptionError transcriptionFailed carrying
// the validation message; a file that does not fit in memory throws
// transcriptionFailed "Could not allocate audio buffer"; file-system and
// audio-reader errors (PlatformError) pass through unchanged. Returns the
// whole channel or throws.
TranscriptionAudioSampleBuffer readMonoSamples(const std::filesystem::path& path);

} // namespace velmora::TranscriptionAudioSampleReader
