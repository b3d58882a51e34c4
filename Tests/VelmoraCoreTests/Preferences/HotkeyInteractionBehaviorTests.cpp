/*
 * Pins the mapping between hotkey behaviors, their raw values and their display texts, and the
 * conversion from older recording modes. The first test walks a table in step with
 * allHotkeyInteractionBehaviors, so the listing's order is checked along with the texts. Parsing a
 * raw value gives nullopt for unknown text, whereas the legacy conversion falls back to automatic.
 */
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum HotkeyInteractionBehavior;

TEST(HotkeyInteractionBehaviorTests, RawValuesAndTextsFollowTheListingOrder) {
    struct Case {
        HotkeyInteractionBehavior behavior;
        QString rawValue;
        QString displayName;
        QString activationDescription;
    };
    const Case cases[] = {
        {automatic, "automatic", "Hold or Toggle",
         "Auto-detects: tap to toggle, or hold to dictate while pressed."},
        {toggle, "toggle", "Toggle", "Tap to start recording, tap again to stop."},
        {pushToTalk, "pushToTalk", "Hold", "Records only while you hold the keys."},
        {doubleTap, "doubleTap", "Double Tap", "Tap the keys twice quickly to start or stop."},
    };
    // This must stop the test on a mismatch, since the loop uses the table's index to read the
    // listing.
    ASSERT_EQ(std::size(cases), allHotkeyInteractionBehaviors.size());
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const Case& expected = cases[index];
        SCOPED_TRACE(expected.rawValue.toStdString());
        EXPECT_EQ(allHotkeyInteractionBehaviors[index], expected.behavior);
        EXPECT_EQ(toRawValue(expected.behavior), expected.rawValue);
        EXPECT_EQ(hotkeyInteractionBehaviorFromRawValue(expected.rawValue), expected.behavior);
        EXPECT_EQ(displayName(expected.behavior), expected.displayName);
        EXPECT_EQ(activationDescription(expected.behavior), expected.activationDescription);
    }
}

TEST(HotkeyInteractionBehaviorTests, OnlyTheFourRawValuesAreAccepted) {
    // Matching is exact: "Toggle" fails on case alone, and "push" is refused here although the
    // legacy conversion accepts it.
    for (const QString rawValue : {"", "push", "Toggle", "push_to_talk", "doubletap"}) {
        EXPECT_EQ(hotkeyInteractionBehaviorFromRawValue(rawValue), std::nullopt)
            << rawValue.toStdString();
    }
}

TEST(HotkeyInteractionBehaviorTests, LegacyRecordingModeMigrates) {
    // The legacy names are a separate vocabulary: "push" becomes pushToTalk, but "pushToTalk"
    // itself is unknown here and gives automatic, just like an absent or empty mode.
    const std::pair<std::optional<QString>, HotkeyInteractionBehavior> cases[] = {
        {QStringLiteral("push"), pushToTalk},
        {QStringLiteral("toggle"), toggle},
        {std::nullopt, automatic},
        {QStringLiteral(""), automatic},
        {QStringLiteral("pushToTalk"), automatic},
        {QStringLiteral("Push"), automatic},
        {QStringLiteral("doubleTap"), automatic},
    };
    for (const auto& [legacyMode, expected] : cases) {
        EXPECT_EQ(hotkeyInteractionBehaviorFromLegacyRecordingMode(legacyMode), expected)
            << legacyMode.value_or(QStringLiteral("<none>")).toStdString();
    }
}

} // namespace
} // namespace velmora
