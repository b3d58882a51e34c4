#pragma once

#include "VelmoraCore/Presentation/Navigation/MainWindowTab.h"

#include <QString>

#include <array>
#include <optional>

namespace velmora {

// The tabs of the settings. Stored under "lastSelectedSettingsTab" by its raw
// value.
enum class SettingsWindowTab {
    diagnostics,
    general,
    audio,
    voiceSetup,
    aiModes,
    shortcuts,
    advanced,
};

inline constexpr std::array allSettingsWindowTabs{
    SettingsWindowTab::diagnostics, SettingsWindowTab::general, SettingsWindowTab::audio,
    SettingsWindowTab::voiceSetup,  SettingsWindowTab::aiModes, SettingsWindowTab::shortcuts,
    SettingsWindowTab::advanced,
};
// The tabs the setup workspace offers: all of them, in order.
inline constexpr std::array settingsWindowSetupNavigationTabs = allSettingsWindowTabs;
// The setup workspace's tabs without audio, which has a workspace of its own.
inline constexpr std::array settingsWindowEmbeddedSetupTabs{
    SettingsWindowTab::diagnostics, SettingsWindowTab::general,   SettingsWindowTab::voiceSetup,
    SettingsWindowTab::aiModes,     SettingsWindowTab::shortcuts, SettingsWindowTab::advanced,
};
// The tab the settings open on when no other is asked for.
inline constexpr SettingsWindowTab settingsWindowPrimaryLandingTab = SettingsWindowTab::voiceSetup;

QString toRawValue(SettingsWindowTab tab);
// Exact, case-sensitive match of a raw value.
std::optional<SettingsWindowTab> settingsWindowTabFromRawValue(const QString& rawValue);

// "Diagnostics", "General", "Audio Devices", "Dictation", "AI & Modes",
// "Shortcuts", "Advanced".
QString title(SettingsWindowTab tab);
// The symbol image's name.
QString icon(SettingsWindowTab tab);
// The main-window workspace that holds the tab: audioSources for audio,
// setup for the others.
MainWindowTab mainWindowTab(SettingsWindowTab tab);
// The settings tab that shows a main-window workspace: audio for
// audioSources, voiceSetup for setup, none for the others.
std::optional<SettingsWindowTab> settingsWindowRoute(MainWindowTab tab);

} // namespace velmora
