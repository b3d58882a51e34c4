#pragma once

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// A section inside a settings tab that a caller asks the settings to scroll
// to.
enum class SettingsWindowSectionTarget {
    // The speech-engine section of the voiceSetup tab.
    speechEngine,
    // The local Whisper models of the voiceSetup tab.
    localModels,
};

inline constexpr std::array allSettingsWindowSectionTargets{
    SettingsWindowSectionTarget::speechEngine,
    SettingsWindowSectionTarget::localModels,
};

// "speech-engine", "local-models".
QString toRawValue(SettingsWindowSectionTarget target);
std::optional<SettingsWindowSectionTarget>
settingsWindowSectionTargetFromRawValue(const QString& rawValue);

} // namespace velmora
