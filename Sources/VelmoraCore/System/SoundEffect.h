#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// A recording event's sound. The raw value names the sound that is played.
enum class SoundEffect {
    recordStart,
    recordStop,
    recordPause,
    recordResume,
    processingComplete,
    error,
    cancel,
};

inline constexpr std::array allSoundEffects{
    SoundEffect::recordStart,  SoundEffect::recordStop,         SoundEffect::recordPause,
    SoundEffect::recordResume, SoundEffect::processingComplete, SoundEffect::error,
    SoundEffect::cancel,
};

QString toRawValue(SoundEffect effect);
std::optional<SoundEffect> soundEffectFromRawValue(const QString& rawValue);

} // namespace velmora
