#pragma once

#include "VelmoraCore/Audio/Files/TranscriptionAudioMetadata.h"

#include <filesystem>

// Reads what a finished audio file holds and decides whether it is long
// enough to transcribe. Stateless; usable from any thread.
namespace velmora::TranscriptionAudioValidator {

// Seconds a dictation must last to be transcribed.
inline constexpr double minimumDurationForTranscription = 0.1;

// The file's size, frame count, rate and duration. Throws PlatformError
// (domain "POSIX") when the file system cannot describe the file, and
// PlatformError (domain "libsndfile") when it does not open as audio.
TranscriptionAudioMetadata inspect(const std::filesystem::path& path);

// The file's metadata once it passed. Throws
// TranscriptionAudioValidationError noFrames for a file without frames,
// tooShort(minimumDuration) when the file lasts less than minimumDuration (or
// its duration is not a number), and the errors of inspect unchanged.
TranscriptionAudioMetadata validateForTranscription(const std::filesystem::path& path,
                                                    double minimumDuration);

} // namespace velmora::TranscriptionAudioValidator
