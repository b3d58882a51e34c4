/*
 * Checks the sentences that tell a user which permissions are missing and what each would add. The
 * functions take a list of permission names and choose the wording by the exact list: known lists
 * get a sentence written for them, and others have their names joined into a general one. The
 * summaries put an opening in front of such a sentence, with plain wording of their own when the
 * list is empty.
 */
#include "VelmoraCore/Configuration/Permissions/PermissionExperienceCopy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace Copy = PermissionExperienceCopy;

const QStringList none;
const QStringList accessibility{"Accessibility"};
const QStringList inputMonitoring{"Input Monitoring"};
const QStringList both{"Accessibility", "Input Monitoring"};
// Holds the same names as the list above in another order, to show that order matters when a list
// is recognised.
const QStringList reversed{"Input Monitoring", "Accessibility"};
const QStringList three{"Accessibility", "Input Monitoring", "Screen Recording"};

TEST(PermissionExperienceCopyTests, UpgradeSentencesKnowTheUsualListsAndJoinAnyOther) {
    // Only the two single names and the pair in its usual order have sentences of their own. The
    // reversed pair falls through to the general form and is joined with "and"; three names also
    // get commas, including one before the "and". An empty list reads "optional permissions"
    // instead of leaving a gap.
    const std::pair<QStringList, QString> cases[] = {
        {accessibility, "Add Accessibility later if you want Dantrel to paste directly into apps."},
        {inputMonitoring,
         "Add Input Monitoring later if you want the global hotkey to work outside Dantrel."},
        {both, "Add Accessibility for auto-paste and Input Monitoring for the global hotkey "
               "whenever you want those upgrades."},
        {reversed, "You can enable Input Monitoring and Accessibility later."},
        {three, "You can enable Accessibility, Input Monitoring, and Screen Recording later."},
        {none, "You can enable optional permissions later."},
    };
    for (const auto& [names, sentence] : cases) {
        EXPECT_EQ(Copy::upgradeSentence(names), sentence);
    }
}

TEST(PermissionExperienceCopyTests, UpgradeSummaryIsPlainWhenNothingIsMissing) {
    // With nothing missing the summary ends there and does not append the general sentence about
    // optional permissions.
    EXPECT_EQ(Copy::optionalUpgradeSummary(none), "Recording is ready.");
    EXPECT_EQ(Copy::optionalUpgradeSummary(accessibility),
              "Recording is ready now. Add Accessibility later if you want Dantrel to paste "
              "directly into apps.");
}

TEST(PermissionExperienceCopyTests, MicrophoneBlockingSummaryAddsWhatTheOthersWouldGive) {
    // Every expected text starts with this, because the microphone is the blocking part whatever
    // else is missing.
    const QString opening = "Microphone access is required before Dantrel can record your voice.";
    // An empty list adds nothing to the opening. The known lists have a wording that differs from
    // the upgrade sentences above, while the reversed pair and the three names reuse the same
    // general sentence.
    const std::pair<QStringList, QString> cases[] = {
        {none, opening},
        {accessibility,
         opening + " Accessibility can be enabled later for direct paste into apps."},
        {inputMonitoring, opening + " Input Monitoring can be enabled later for the global "
                                    "hotkey outside Dantrel."},
        {both, opening + " Accessibility can be enabled later for direct paste into apps, and "
                         "Input Monitoring can be enabled later for the global hotkey outside "
                         "Dantrel."},
        {reversed, opening + " You can enable Input Monitoring and Accessibility later."},
        {three, opening + " You can enable Accessibility, Input Monitoring, and Screen "
                          "Recording later."},
    };
    for (const auto& [names, summary] : cases) {
        EXPECT_EQ(Copy::microphoneBlockingSummary(names), summary);
    }
}

TEST(PermissionExperienceCopyTests, FixedTextsNameTheProduct) {
    EXPECT_EQ(Copy::requiredVsOptionalSummary(),
              "Microphone is required to record. Accessibility adds direct paste, and Input "
              "Monitoring adds the global hotkey outside Dantrel.");
    EXPECT_EQ(Copy::microphoneOnlyRequiredCallout(),
              "Microphone is the only permission Dantrel needs to record. Accessibility and "
              "Input Monitoring are optional upgrades you can enable now or later.");
    EXPECT_EQ(Copy::accessibilityDeniedHint(),
              "Not listed yet? Click the + button, pick Dantrel from Applications, then switch "
              "it on.");
    EXPECT_EQ(Copy::accessibilityRowBadge(), QStringLiteral("Recommended"));
}

} // namespace
} // namespace velmora
