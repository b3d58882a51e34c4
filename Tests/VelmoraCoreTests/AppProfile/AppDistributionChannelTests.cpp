/*
 * Checks what each distribution channel offers against one table, and that the per-capability
 * query, the message for a missing capability and the full set agree with each other. Further
 * tests cover the shorthand flags and the channel's two string forms, the raw value and the
 * analytics name.
 */
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum AppDistributionCapability;

// One row per capability. The message is null where both channels offer it; otherwise it belongs
// to the channel whose flag is false. With a single text per row, a capability missing from both
// channels would have to share its message.
struct CapabilityRow {
    AppDistributionCapability capability;
    bool direct;
    bool appStore;
    const char* messageWhenMissing;
};

// The channels' capabilities and the text shown where a channel lacks one.
const CapabilityRow capabilityTable[] = {
    {basicDictation, true, true, nullptr},
    {localTranscription, true, true, nullptr},
    {meetingImport, true, true, nullptr},
    {liveMeetingMicCapture, true, false,
     "Live microphone meeting capture is not available in this build."},
    {systemAudioCapture, true, false, "Not available in this version."},
    {historyExport, true, true, nullptr},
    {autoPaste, true, true, nullptr},
    {perAppRules, true, true, nullptr},
    {agentMode, true, false, "Not available in this version."},
    {globalHotkeyEventTap, true, false, "Not available in this version."},
    {watchFolder, true, true, nullptr},
    {urlAutomation, true, false, "URL automation is available in Dantrel Direct."},
    {managedFasterWhisperRuntime, true, false, "Not available in this version."},
    {finderExtension, true, false, "Not available in this version."},
    {hostedCloudTranscription, true, false, "Not available in this version."},
    {appleSignIn, false, true, "Sign in with Apple is available in the App Store build."},
};

TEST(AppDistributionChannelTests, EachChannelOffersItsCapabilitiesAndExplainsTheRest) {
    // A capability added without a table row fails here, before the loops could pass over it
    // unnoticed.
    ASSERT_EQ(std::size(capabilityTable), allAppDistributionCapabilities.size());
    for (const auto channel : allAppDistributionChannels) {
        std::set<AppDistributionCapability> expectedSet;
        for (const CapabilityRow& row : capabilityTable) {
            SCOPED_TRACE(toRawValue(channel).toStdString() + " / " +
                         toRawValue(row.capability).toStdString());
            // Any channel other than direct is read from the appStore column, so a third channel
            // would need its own column.
            const bool offered =
                channel == AppDistributionChannel::direct ? row.direct : row.appStore;
            EXPECT_EQ(supports(channel, row.capability), offered);
            if (offered) {
                // Collected from the table rather than from supports(), so the set comparison
                // after the loop is an independent check.
                expectedSet.insert(row.capability);
                EXPECT_EQ(unavailableMessage(channel, row.capability), std::nullopt);
            } else {
                // For liveMeetingMicCapture on appStore the flag is false, so its microphone text
                // is expected; on direct the same row expects nullopt.
                EXPECT_EQ(unavailableMessage(channel, row.capability),
                          QString::fromUtf8(row.messageWhenMissing));
            }
        }
        EXPECT_EQ(supportedCapabilities(channel), expectedSet);
    }
}

TEST(AppDistributionChannelTests, ShorthandFlagsTestTheirCapability) {
    EXPECT_TRUE(supportsAutoPaste(AppDistributionChannel::direct));
    EXPECT_TRUE(supportsPerAppRules(AppDistributionChannel::direct));
    EXPECT_TRUE(supportsAgentMode(AppDistributionChannel::direct));
    EXPECT_TRUE(supportsCGEventTap(AppDistributionChannel::direct));

    // Auto paste and per-app rules are in both channels, so only the other two flags tell the
    // channels apart.
    EXPECT_TRUE(supportsAutoPaste(AppDistributionChannel::appStore));
    EXPECT_TRUE(supportsPerAppRules(AppDistributionChannel::appStore));
    EXPECT_FALSE(supportsAgentMode(AppDistributionChannel::appStore));
    EXPECT_FALSE(supportsCGEventTap(AppDistributionChannel::appStore));
}

TEST(AppDistributionChannelTests, RawValuesMatchExactly) {
    EXPECT_EQ(toRawValue(AppDistributionChannel::direct), "direct");
    EXPECT_EQ(toRawValue(AppDistributionChannel::appStore), "appStore");
    EXPECT_EQ(appDistributionChannelFromRawValue("direct"), AppDistributionChannel::direct);
    EXPECT_EQ(appDistributionChannelFromRawValue("appStore"), AppDistributionChannel::appStore);
    // Lookup is case-sensitive, and an empty string gives no channel rather than a default one.
    for (const QString rawValue : {"AppStore", "appstore", "Direct", ""}) {
        EXPECT_EQ(appDistributionChannelFromRawValue(rawValue), std::nullopt)
            << rawValue.toStdString();
    }
}

// The analytics name can't be read back as a raw value: "appstore" is refused by
// appDistributionChannelFromRawValue, which knows only "appStore".
TEST(AppDistributionChannelTests, AnalyticsNamesAreLowerCase) {
    EXPECT_EQ(analyticsName(AppDistributionChannel::direct), "direct");
    EXPECT_EQ(analyticsName(AppDistributionChannel::appStore), "appstore");
}

} // namespace
} // namespace velmora
