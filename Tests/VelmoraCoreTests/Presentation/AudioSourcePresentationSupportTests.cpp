/*
 * Pins the wording shown for an audio source and the choice of the device shown as selected. The
 * helpers build a diagnostics snapshot from a health verdict, a channel rule and measured
 * channels, and the tests pass it to primaryStatus and detail, with healthLabel reading the health
 * alone. The later tests cover labels for policies and sources, the lookup of a stored source
 * among the present devices, and source names that contain placeholder text. Strings are compared
 * in full, so a change of wording has to be made here as well.
 */
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using namespace AudioSourcePresentationSupport;

// The levels follow the flags: an active channel gets 0.3 as its first level and an inactive one
// 0, while the second level is 1.0 for a clipping channel and 0.3 otherwise. An inactive channel
// therefore still carries a second level above zero.
AudioChannelActivity channel(qint64 index, bool active, bool clipping = false) {
    return AudioChannelActivity{index, active ? 0.3F : 0.0F, clipping ? 1.0F : 0.3F, active,
                                clipping};
}

// Name and intent are fixed, so the rows differ only in health, channel rule and measured
// channels. An empty channel list stands for a source that has not been measured yet.
AudioSourceDiagnosticsSnapshot snapshot(AudioSourceHealth health, AudioChannelPolicy policy,
                                        QList<AudioChannelActivity> channels) {
    return AudioSourceDiagnosticsSnapshot{QStringLiteral("Studio Mic"), std::move(channels),
                                          std::move(health), policy,
                                          AudioCaptureIntent::meetingMicrophone};
}

// One snapshot with the three texts it must produce, which keeps the short line, the longer advice
// and the label consistent for the same state.
struct SnapshotCase {
    std::string name;
    AudioSourceDiagnosticsSnapshot snapshot;
    QString primaryStatus;
    QString detail;
    QString healthLabel;
};

TEST(AudioSourcePresentationSupportTest, WordsEachVerdictUnderItsChannelRule) {
    const auto automatic = AudioChannelPolicy::automaticActiveChannel();
    const auto mix = AudioChannelPolicy::mixActiveChannels();
    // The two texts may name different channels. With channel 2 chosen and only channel 1 active,
    // the primary line says input 1 while the detail says Input 2. Clipping goes by the channel
    // that clips: channel 1 is chosen, yet the detail names Input 2. Silence on a chosen channel
    // splits further, since advice to switch inputs makes sense only if another channel is active.
    // With no channels measured, the texts fall back to the source name.
    const std::vector<SnapshotCase> cases{
        {"unavailable keeps its message out of the detail",
         snapshot(
             AudioSourceHealth::unavailable(QStringLiteral("No audio input device is available.")),
             automatic, {}),
         "Studio Mic is unavailable: No audio input device is available.",
         "Studio Mic is unavailable. Reconnect it or choose System Default in Audio Devices.",
         "Unavailable"},
        {"a missing permission",
         snapshot(AudioSourceHealth::permissionRequired(QStringLiteral("Microphone")), mix, {}),
         "Microphone permission is required",
         "Microphone permission is required. Open system settings, allow access, then test "
         "capture again.",
         "Permission needed"},
        {"the primary line follows the active channel, the detail the chosen one",
         snapshot(AudioSourceHealth::ready(), AudioChannelPolicy::specificChannel(2),
                  {channel(1, true), channel(2, false)}),
         "Studio Mic is ready on input 1",
         "Signal detected on Input 2. Dantrel will use it for dictation.", "Ready"},
        {"ready on the first active channel",
         snapshot(AudioSourceHealth::ready(), mix, {channel(1, false), channel(2, true)}),
         "Studio Mic is ready on input 2",
         "Signal detected on Input 2. Dantrel will use it for dictation.", "Ready"},
        {"ready before any channel is measured",
         snapshot(AudioSourceHealth::ready(), automatic, {}), "Studio Mic is ready",
         "Signal detected. Dantrel will use Studio Mic for dictation.", "Ready"},
        {"silent under the automatic rule",
         snapshot(AudioSourceHealth::silent(), automatic, {channel(1, false)}),
         "Studio Mic is silent", "Studio Mic is silent. Try another input or check interface gain.",
         "Silent"},
        {"the chosen channel is silent while another carries signal",
         snapshot(AudioSourceHealth::silent(), AudioChannelPolicy::specificChannel(1),
                  {channel(1, false), channel(2, true)}),
         "Studio Mic is silent",
         "Input 1 is silent. Signal is present on Input 2, so choose that input or move the "
         "cable.",
         "Silent"},
        {"the chosen channel is silent and so is every other",
         snapshot(AudioSourceHealth::silent(), AudioChannelPolicy::specificChannel(4),
                  {channel(1, false)}),
         "Studio Mic is silent", "Input 4 is silent. Check interface gain or choose another input.",
         "Silent"},
        {"a clipping channel is named",
         snapshot(AudioSourceHealth::clipping(), AudioChannelPolicy::specificChannel(1),
                  {channel(1, true), channel(2, true, true)}),
         "Studio Mic is clipping",
         "Input 2 is clipping. Lower the interface gain before recording.", "Clipping"},
        {"clipping before any channel is measured",
         snapshot(AudioSourceHealth::clipping(), automatic, {}), "Studio Mic is clipping",
         "Studio Mic is clipping. Lower the interface gain before recording.", "Clipping"},
    };
    for (const SnapshotCase& testCase : cases) {
        // Adds the row's name to each failure below, as the three comparisons do not say which row
        // they belong to.
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(primaryStatus(testCase.snapshot), testCase.primaryStatus);
        EXPECT_EQ(detail(testCase.snapshot), testCase.detail);
        // Takes only the health, so the label stays the same whichever channel rule or channels
        // the snapshot has.
        EXPECT_EQ(healthLabel(testCase.snapshot.health), testCase.healthLabel);
    }
}

TEST(AudioSourcePresentationSupportTest, LabelsPoliciesAndSources) {
    EXPECT_EQ(channelPolicyLabel(AudioChannelPolicy::automaticActiveChannel()),
              QStringLiteral("Use active input"));
    EXPECT_EQ(channelPolicyLabel(AudioChannelPolicy::mixActiveChannels()),
              QStringLiteral("Mix active inputs"));
    EXPECT_EQ(channelPolicyLabel(AudioChannelPolicy::specificChannel(3)),
              QStringLiteral("Input 3"));

    // The default configuration has no source set, and that absence is what reads as System
    // Default.
    AudioSourceConfiguration configuration =
        AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingSystemAudio);
    EXPECT_EQ(sourceLabel(configuration), QStringLiteral("System Default"));
    // The name holds a literal %1 to show that the label returns it unchanged instead of treating
    // it as a placeholder for QString::arg.
    configuration.source =
        AudioSourceIdentity{3, std::nullopt, std::nullopt, QStringLiteral("Desk %1 Mic")};
    EXPECT_EQ(sourceLabel(configuration), QStringLiteral("Desk %1 Mic"));

    EXPECT_EQ(meetingCaptureReadyDetail(),
              QStringLiteral("Meeting capture is ready. Run a 20-30 second test capture, confirm "
                             "playback and channel meters, then create a local transcript in "
                             "under 2 minutes."));
}

TEST(AudioSourcePresentationSupportTest, ThePickerShowsWhereTheStoredSourceIsNow) {
    // The default input is neither first in the list nor at the index stored in the rows below, so
    // picking the first device or trusting the index would give a different answer. Index 3 now
    // belongs to the webcam.
    const QList<AudioInputSourceDevice> present{
        {.id = 3,
         .uid = QStringLiteral("webcam"),
         .avCaptureUniqueID = std::nullopt,
         .name = QStringLiteral("Webcam"),
         .inputChannelCount = 1,
         .isDefault = false,
         .isVirtual = false},
        {.id = 5,
         .uid = QStringLiteral("laptop"),
         .avCaptureUniqueID = std::nullopt,
         .name = QStringLiteral("Laptop"),
         .inputChannelCount = 1,
         .isDefault = true,
         .isVirtual = false},
        {.id = 9,
         .uid = QStringLiteral("usb_mic"),
         .avCaptureUniqueID = std::nullopt,
         .name = QStringLiteral("USB Mic"),
         .inputChannelCount = 1,
         .isDefault = false,
         .isVirtual = false},
    };
    // Starts from the defaults for dictation and replaces the source alone, so the stored identity
    // is the one thing that varies between rows.
    const auto configured = [](std::optional<AudioSourceIdentity> source) {
        AudioSourceConfiguration configuration =
            AudioSourceConfiguration::defaultFor(AudioCaptureIntent::dictation);
        configuration.source = std::move(source);
        return configuration;
    };
    // A stored uid outranks the stored index: index 3 with uid usb_mic finds device 9, and index 3
    // with uid studio finds nothing, although a device 3 is present. Only the row that has no uid,
    // just the name Audio Device 3, is matched by index and gives 3.
    const struct {
        const char* name;
        std::optional<AudioSourceIdentity> source;
        std::optional<quint32> selected;
    } cases[] = {
        {"no source shows the default input", std::nullopt, 5U},
        {"a source stored under an old index shows its input now",
         AudioSourceIdentity{3, QStringLiteral("usb_mic"), std::nullopt, QStringLiteral("USB Mic")},
         9U},
        {"a source that is gone shows nothing chosen",
         AudioSourceIdentity{3, QStringLiteral("studio"), std::nullopt, QStringLiteral("Studio")},
         std::nullopt},
        {"a source without a name shows the input under its index",
         AudioSourceIdentity{3, std::nullopt, std::nullopt, QStringLiteral("Audio Device 3")}, 3U},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const std::optional<AudioInputSourceDevice> selected =
            selectedSource(configured(testCase.source), present);
        // Compares ids, with an absent device mapped to an absent id, so a row expecting nothing
        // fails if some device is picked. The explicit std::optional gives both arms of the
        // conditional a common type.
        EXPECT_EQ(selected ? std::optional(selected->id) : std::nullopt, testCase.selected);
    }
    // With no devices there is no default input to fall back on, so even an unset source selects
    // nothing.
    EXPECT_EQ(selectedSource(configured(std::nullopt), {}), std::nullopt);
}

TEST(AudioSourcePresentationSupportTest, SourceNamesAreNotTreatedAsPlaceholders) {
    AudioSourceDiagnosticsSnapshot withPercent = snapshot(
        AudioSourceHealth::ready(), AudioChannelPolicy::mixActiveChannels(), {channel(1, true)});
    // Chained QString::arg calls would go wrong with this name: once it is inserted, its %1
    // becomes the lowest placeholder, and the channel number would land there, giving "Mic 1 is
    // ready on input" followed by an unfilled marker.
    withPercent.sourceName = QStringLiteral("Mic %1");
    EXPECT_EQ(primaryStatus(withPercent), QStringLiteral("Mic %1 is ready on input 1"));
}

} // namespace
} // namespace velmora
