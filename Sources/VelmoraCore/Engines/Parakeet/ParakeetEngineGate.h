#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"

#include <QString>

#include <optional>

// What a dictation uses when Parakeet is asked for: Parakeet itself, or
// Whisper with a notice when the engine is not part of the build.
namespace velmora::ParakeetEngineGate {

struct Resolution {
    TranscriptionBackend backend = TranscriptionBackend::parakeet;
    // Shown to the user for the one dictation that falls back.
    std::optional<QString> fallbackNotice{};

    bool operator==(const Resolution&) const = default;
};

QString unavailableFallbackNotice();

Resolution resolve(bool compiledIn);

} // namespace velmora::ParakeetEngineGate
