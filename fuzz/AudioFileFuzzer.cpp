// An audio file handed to transcription (a finished take, an imported or
// watched file): checked the way the pipeline checks it, then read to its
// end through the sound-file reader.
#include "Support/FuzzScratchFile.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidationError.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Platform/Audio/SoundFileReader.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <cstddef>
#include <cstdint>
#include <vector>

using namespace velmora;

namespace {

constexpr qint64 framesPerRead = 4096;

void readToEnd(const std::filesystem::path& path) {
    SoundFileReader reader(path);
    std::vector<float> frames(static_cast<std::size_t>(framesPerRead) *
                              static_cast<std::size_t>(std::max(reader.channelCount(), 1)));
    while (reader.readFrames(frames.data(), framesPerRead) > 0) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzScratchFile file("take.wav");
    file.write(data, size);
    try {
        TranscriptionAudioValidator::validateForTranscription(
            file.path(), TranscriptionAudioValidator::minimumDurationForTranscription);
        readToEnd(file.path());
    } catch (const TranscriptionAudioValidationError&) {
    } catch (const PlatformError&) {
    }
    return 0;
}
