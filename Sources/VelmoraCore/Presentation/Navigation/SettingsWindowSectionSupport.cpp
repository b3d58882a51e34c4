/*
 * Builds the section groups of a settings tab from fixed texts, afresh on each call. One switch
 * picks the list, and the order inside each list is the order of display. Two inputs vary the
 * wording: the product name, spliced into some subtitles, and the distribution channel, which
 * reaches the audio tab alone. Nothing is cached or shared between calls, so callers own what they
 * get.
 */
#include "SettingsWindowSectionSupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora::SettingsWindowSectionSupport {

namespace {

const QString& product() {
    return AppBranding::displayName;
}

// id, title and icon are read as Latin-1, so a literal outside that range would come out garbled
// here. The subtitle arrives as a QString because several are joined with the product name at run
// time.
SettingsWindowSectionGroup group(const char* id, const char* title, const QString& subtitle,
                                 const char* icon) {
    return {QString::fromLatin1(id), QString::fromLatin1(title), subtitle,
            QString::fromLatin1(icon)};
}

// Promises system audio only where the channel can capture it. With the capability the sentence
// reads "the microphones and system audio sources", without it just "the microphones"; the rest is
// the same.
QString inputDevicesSubtitle(AppDistributionChannel channel) {
    if (supports(channel, AppDistributionCapability::systemAudioCapture)) {
        return QStringLiteral("Choose and test the microphones and system audio sources ") +
               product() + QStringLiteral(" listens to.");
    }
    return QStringLiteral("Choose and test the microphones ") + product() +
           QStringLiteral(" listens to.");
}

} // namespace

// The switch has no default label, which lets the compiler warn when a new tab is added without
// its groups.
QList<SettingsWindowSectionGroup> groups(SettingsWindowTab tab, AppDistributionChannel channel) {
    switch (tab) {
    case SettingsWindowTab::diagnostics:
        return {
            group("setup-health", "Setup Health",
                  QStringLiteral("Check permissions, shortcut routing, output, engine, and AI "
                                 "readiness in one place."),
                  "checkmark.shield"),
            group("runtime-confidence", "Runtime Confidence",
                  QStringLiteral("See the storage footprint, app identity, and local model memory "
                                 "state without digging through Advanced."),
                  "memorychip"),
        };
    case SettingsWindowTab::general:
        return {
            group("startup-presence", "Startup & Presence",
                  QStringLiteral("Decide how ") + product() +
                      QStringLiteral(" appears when your computer starts and where it stays "
                                     "reachable."),
                  "slider.horizontal.3"),
            group("output-destination", "Output Destination",
                  QStringLiteral("Choose where dictated text goes and how notes files behave."),
                  "square.and.arrow.down"),
            group("behavior-notifications", "Behavior & Notifications",
                  QStringLiteral("Tune feedback, notifications, and automation for everyday use."),
                  "bell.badge"),
            group("audio-privacy", "Audio & Privacy",
                  QStringLiteral("Keep privacy behavior and the Audio Devices shortcut "
                                 "understandable in one place."),
                  "mic.badge.shield.checkmark"),
        };
    // The only case that reads channel; the other tabs give the same groups on every channel.
    case SettingsWindowTab::audio:
        return {
            group("input-devices", "Input Devices", inputDevicesSubtitle(channel), "mic.circle")};
    // These ids are separate from the raw values of SettingsWindowSectionTarget: "speech-engine"
    // and "local-models" name scroll targets on this tab, but no group here carries either id.
    case SettingsWindowTab::voiceSetup:
        return {
            group("language-translation", "Language & Translation",
                  QStringLiteral("Start with how ") + product() +
                      QStringLiteral(" understands and translates what you say."),
                  "waveform"),
            group("output-cleanup", "Output & Cleanup",
                  QStringLiteral("Set formatting, cleanup, and text shaping before the result "
                                 "leaves ") +
                      product() + u'.',
                  "text.badge.checkmark"),
            group("limits-preview", "Recording Limits & Preview",
                  QStringLiteral("Control silence auto-stop, duration limits, and preview "
                                 "features together."),
                  "timer"),
            group("voice-quality", "Voice Quality",
                  QStringLiteral("Choose the local profile quality layer without diving into raw "
                                 "model details first."),
                  "speedometer"),
        };
    case SettingsWindowTab::aiModes:
        return {
            group("modes", "Modes",
                  QStringLiteral("Shape the voice workflows you use while dictating."), "sparkles"),
            group("app-rules", "App Rules",
                  QStringLiteral("Decide how ") + product() +
                      QStringLiteral(" adapts when you move between apps."),
                  "rectangle.split.3x1"),
            group("providers", "Providers",
                  QStringLiteral("Configure AI and cloud services that power advanced workflows."),
                  "network"),
        };
    // A single group still comes back as a list, so callers can treat all tabs alike.
    case SettingsWindowTab::shortcuts:
        return {group("shortcuts-overview", "Global Shortcuts",
                      QStringLiteral("Tune recording shortcuts and mode triggers for daily use."),
                      "keyboard")};
    // The group "diagnostics-data" belongs here and not to the diagnostics tab, whose own groups
    // are "setup-health" and "runtime-confidence". Match groups by their full id, not by the tab
    // name inside it.
    case SettingsWindowTab::advanced:
        return {
            group("engine-tuning", "Engine Tuning",
                  QStringLiteral("Adjust whisper.cpp behavior only when you want to fine-tune "
                                 "quality or speed."),
                  "dial.medium"),
            group("diagnostics-data", "Diagnostics & Data",
                  QStringLiteral("Open stored data, export support details, and reset settings "
                                 "from one place."),
                  "gearshape.2"),
            group("permissions", "Permissions",
                  QStringLiteral("Check the system access ") + product() +
                      QStringLiteral(" needs to stay smooth."),
                  "lock.shield"),
            group("about-support", "About & Support",
                  QStringLiteral("See which version of ") + product() +
                      QStringLiteral(" is running and gather support details when you need help."),
                  "info.circle"),
        };
    }
    // Reached only with a value outside the enumerators, since each case returns. Q_UNREACHABLE
    // makes that a broken precondition, so the empty list below is no fallback to rely on; it just
    // gives the function a closing return.
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora::SettingsWindowSectionSupport
