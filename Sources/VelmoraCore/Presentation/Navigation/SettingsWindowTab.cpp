/*
 * Maps each settings tab to its stored raw value, its title and its symbol, and links the settings
 * tabs with the main window's workspaces. The raw values are what the navigation model writes and
 * restores, while titles and symbols are for display, so the two can change independently. The
 * functions are pure and share no state.
 */
#include "SettingsWindowTab.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(SettingsWindowTab tab) {
    using enum SettingsWindowTab;
    switch (tab) {
    case diagnostics:
        return QStringLiteral("diagnostics");
    case general:
        return QStringLiteral("general");
    case audio:
        return QStringLiteral("audio");
    // Renaming a raw value orphans stored selections: the restored text would match no tab and the
    // caller's fallback would be used.
    case voiceSetup:
        return QStringLiteral("voiceSetup");
    case aiModes:
        return QStringLiteral("aiModes");
    case shortcuts:
        return QStringLiteral("shortcuts");
    case advanced:
        return QStringLiteral("advanced");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<SettingsWindowTab> settingsWindowTabFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allSettingsWindowTabs, rawValue);
}

QString title(SettingsWindowTab tab) {
    using enum SettingsWindowTab;
    switch (tab) {
    case diagnostics:
        return QStringLiteral("Diagnostics");
    case general:
        return QStringLiteral("General");
    case audio:
        return QStringLiteral("Audio Devices");
    case voiceSetup:
        // The title differs from the raw value "voiceSetup", so never look a tab up by its title.
        return QStringLiteral("Dictation");
    case aiModes:
        return QStringLiteral("AI & Modes");
    case shortcuts:
        return QStringLiteral("Shortcuts");
    case advanced:
        return QStringLiteral("Advanced");
    }
    Q_UNREACHABLE();
    return {};
}

QString icon(SettingsWindowTab tab) {
    using enum SettingsWindowTab;
    switch (tab) {
    case diagnostics:
        return QStringLiteral("checkmark.shield");
    case general:
        return QStringLiteral("slider.horizontal.3");
    case audio:
        return QStringLiteral("mic.circle");
    case voiceSetup:
        return QStringLiteral("waveform");
    case aiModes:
        return QStringLiteral("sparkles.rectangle.stack");
    case shortcuts:
        return QStringLiteral("keyboard");
    case advanced:
        return QStringLiteral("gearshape.2");
    }
    Q_UNREACHABLE();
    return {};
}

// Not the inverse of settingsWindowRoute for most tabs: general maps to setup, and setup leads
// back to voiceSetup. Only audio and voiceSetup survive the round trip.
MainWindowTab mainWindowTab(SettingsWindowTab tab) {
    return tab == SettingsWindowTab::audio ? MainWindowTab::audioSources : MainWindowTab::setup;
}

std::optional<SettingsWindowTab> settingsWindowRoute(MainWindowTab tab) {
    switch (tab) {
    case MainWindowTab::audioSources:
        return SettingsWindowTab::audio;
    case MainWindowTab::setup:
        return SettingsWindowTab::voiceSetup;
    // Listed one by one instead of under a default label, so the compiler can point out a new
    // workspace that has no route yet.
    case MainWindowTab::home:
    case MainWindowTab::meetings:
    case MainWindowTab::history:
    case MainWindowTab::files:
        return std::nullopt;
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

} // namespace velmora
