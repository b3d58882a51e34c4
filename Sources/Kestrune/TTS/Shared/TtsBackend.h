/*
 * Pairs the engine enum with a hand-kept array of its values; a new enumerator must join both
 * lists.
 */
#pragma once

#include <array>

namespace kestrune {

// The package's speech-synthesis engines.
enum class TtsBackend {
    pocketTts,
    kokoroAne,
    styletts2,
    supertonic3,
};

inline constexpr std::array allTtsBackends{
    TtsBackend::pocketTts,
    TtsBackend::kokoroAne,
    TtsBackend::styletts2,
    TtsBackend::supertonic3,
};

} // namespace kestrune
