#pragma once

namespace kestrune {

// The two live audio streams a streaming recognizer keeps apart.
enum class AudioSource {
    microphone,
    system,
};

} // namespace kestrune
