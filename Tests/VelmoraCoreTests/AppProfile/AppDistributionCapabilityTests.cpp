/*
 * Fixes the raw string of each capability and its place in allAppDistributionCapabilities, and
 * checks that the strings convert back. A new capability has to be added to the expected list at
 * the same position.
 */
#include "VelmoraCore/AppProfile/AppDistributionCapability.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(AppDistributionCapabilityTests, RawValuesAreTheCaseNamesInOrder) {
    const QStringList expected = {
        "basicDictation",
        "localTranscription",
        "meetingImport",
        "liveMeetingMicCapture",
        "systemAudioCapture",
        "historyExport",
        "autoPaste",
        "perAppRules",
        "agentMode",
        "globalHotkeyEventTap",
        "watchFolder",
        "urlAutomation",
        "managedFasterWhisperRuntime",
        "finderExtension",
        "hostedCloudTranscription",
        "appleSignIn",
    };
    // Has to stop the test on a mismatch, as the loop indexes the expected list by the other
    // list's size.
    ASSERT_EQ(allAppDistributionCapabilities.size(), static_cast<std::size_t>(expected.size()));
    for (std::size_t index = 0; index < allAppDistributionCapabilities.size(); ++index) {
        const auto capability = allAppDistributionCapabilities[index];
        const QString& rawValue = expected[static_cast<qsizetype>(index)];
        EXPECT_EQ(toRawValue(capability), rawValue);
        EXPECT_EQ(appDistributionCapabilityFromRawValue(rawValue), capability);
    }
}

// Matching is exact: agentMode is known, but neither another capitalisation nor an underscore form
// is accepted.
TEST(AppDistributionCapabilityTests, UnknownRawValuesYieldNoCapability) {
    for (const QString rawValue : {"", "AgentMode", "agent_mode", "sso"}) {
        EXPECT_EQ(appDistributionCapabilityFromRawValue(rawValue), std::nullopt)
            << rawValue.toStdString();
    }
}

} // namespace
} // namespace velmora
