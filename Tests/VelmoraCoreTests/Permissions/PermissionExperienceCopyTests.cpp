/*
 * Pins the sentences that tell the user what missing permissions would add. The functions take a
 * list of permission names: lists they know get wording of their own, and other lists are joined
 * into a general sentence. The six lists declared here run through both the upgrade sentence and
 * the microphone summary, so both are held to the same known lists and the same fallback.
 */
#include "VelmoraCore/Permissions/PermissionExperienceCopy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace Copy = PermissionExperienceCopy;

const QStringList none;
const QStringList accessibility{"Paste Access"};
const QStringList inputMonitoring{"Keyboard Access"};
const QStringList both{"Paste Access", "Keyboard Access"};
// The same two names as in both, but the known wording depends on their order, so this list gets
// the joined sentence.
const QStringList reversed{"Keyboard Access", "Paste Access"};
const QStringList three{"Paste Access", "Keyboard Access", "System Audio"};

TEST(PermissionExperienceCopyTests, UpgradeSentencesKnowTheUsualListsAndJoinAnyOther) {
    const std::pair<QStringList, QString> cases[] = {
        {accessibility, "Add paste access later if you want Dantrel to paste directly into apps."},
        {inputMonitoring,
         "Add keyboard access later if you want the global hotkey to work outside Dantrel."},
        {both, "Add paste access for auto-paste and keyboard access for the global hotkey "
               "whenever you want those upgrades."},
        {reversed, "You can enable Keyboard Access and Paste Access later."},
        {three, "You can enable Paste Access, Keyboard Access, and System Audio later."},
        {none, "You can enable optional permissions later."},
    };
    // The joined form puts "and" between two names, and with three it also sets a comma before the
    // "and". An empty list still gives a whole sentence, with "optional permissions" in place of
    // names.
    for (const auto& [names, sentence] : cases) {
        EXPECT_EQ(Copy::upgradeSentence(names), sentence);
    }
}

TEST(PermissionExperienceCopyTests, UpgradeSummaryIsPlainWhenNothingIsMissing) {
    // With nothing missing, the summary leaves out the sentence that upgradeSentence would give
    // for an empty list.
    EXPECT_EQ(Copy::optionalUpgradeSummary(none), "Recording is ready.");
    EXPECT_EQ(Copy::optionalUpgradeSummary(accessibility),
              "Recording is ready now. Add paste access later if you want Dantrel to paste "
              "directly into apps.");
}

TEST(PermissionExperienceCopyTests, MicrophoneBlockingSummaryAddsWhatTheOthersWouldGive) {
    const QString opening = "Microphone access is required before Dantrel can record your voice.";
    // The opening stays the same in each row. An empty list adds nothing to it, not even a
    // trailing space.
    const std::pair<QStringList, QString> cases[] = {
        {none, opening},
        {accessibility, opening + " Paste access can be enabled later for direct paste into apps."},
        {inputMonitoring, opening + " Keyboard access can be enabled later for the global "
                                    "hotkey outside Dantrel."},
        {both, opening + " Paste access can be enabled later for direct paste into apps, and "
                         "Keyboard access can be enabled later for the global hotkey outside "
                         "Dantrel."},
        {reversed, opening + " You can enable Keyboard Access and Paste Access later."},
        {three, opening + " You can enable Paste Access, Keyboard Access, and System "
                          "Audio later."},
    };
    for (const auto& [names, summary] : cases) {
        EXPECT_EQ(Copy::microphoneBlockingSummary(names), summary);
    }
}

TEST(PermissionExperienceCopyTests, FixedTextsNameTheProduct) {
    // These texts are compared in full, so a change of wording has to be made here as well.
    EXPECT_EQ(Copy::requiredVsOptionalSummary(),
              "Microphone is required to record. Paste access adds direct paste, and keyboard "
              "access adds the global hotkey outside Dantrel.");
    EXPECT_EQ(Copy::microphoneOnlyRequiredCallout(),
              "Microphone is the only permission Dantrel needs to record. Paste access and "
              "keyboard access are optional upgrades you can enable now or later.");
    EXPECT_EQ(Copy::accessibilityDeniedHint(),
              "Still off? Paste access comes from the X display's XTest extension; start Dantrel "
              "in an X11 session to use it.");
    EXPECT_EQ(Copy::accessibilityRowBadge(), QStringLiteral("Recommended"));
}

} // namespace
} // namespace velmora
