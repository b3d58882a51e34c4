/*
 * Checks which groups each settings tab shows and what they say, by reading the lists
 * SettingsWindowSectionSupport::groups returns. One test pins the ids and their order for the
 * seven tabs; another walks all tabs and applies the same shape rules to each group. The last
 * passes a distribution channel as well, which changes the wording of the audio group. Nothing is
 * shared between the tests, so they can run in any order.
 */
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionSupport.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum SettingsWindowTab;

// Reduces a tab's groups to their ids in display order, so a reordered, missing or extra group
// shows up as one readable list difference.
QStringList groupIds(SettingsWindowTab tab) {
    QStringList ids;
    for (const SettingsWindowSectionGroup& group : SettingsWindowSectionSupport::groups(tab)) {
        ids.append(group.id);
    }
    return ids;
}

TEST(SettingsWindowSectionSupportTests, EachTabListsItsGroupsInOrder) {
    EXPECT_EQ(groupIds(diagnostics), QStringList({"setup-health", "runtime-confidence"}));
    EXPECT_EQ(groupIds(general), QStringList({"startup-presence", "output-destination",
                                              "behavior-notifications", "audio-privacy"}));
    EXPECT_EQ(groupIds(audio), QStringList({"input-devices"}));
    EXPECT_EQ(groupIds(voiceSetup), QStringList({"language-translation", "output-cleanup",
                                                 "limits-preview", "voice-quality"}));
    EXPECT_EQ(groupIds(aiModes), QStringList({"modes", "app-rules", "providers"}));
    EXPECT_EQ(groupIds(shortcuts), QStringList({"shortcuts-overview"}));
    // Only the first three ids are compared by name; the fourth group is counted here, and the
    // next test identifies it by its icon as the last one.
    EXPECT_EQ(groupIds(advanced).first(3),
              QStringList({"engine-tuning", "diagnostics-data", "permissions"}));
    EXPECT_EQ(groupIds(advanced).size(), 4);
}

TEST(SettingsWindowSectionSupportTests, GroupsAreWellFormedAndNameTheProduct) {
    // Lowercase words joined by single hyphens: "setup-health" matches, while "setupHealth",
    // "setup--health" and an empty id do not.
    const QRegularExpression hyphenatedWords(QStringLiteral("^[a-z]+(-[a-z]+)*$"));
    // Declared outside both loops, so an id must be unique across all tabs and not just within its
    // own.
    QSet<QString> ids;
    for (const SettingsWindowTab tab : allSettingsWindowTabs) {
        for (const SettingsWindowSectionGroup& group : SettingsWindowSectionSupport::groups(tab)) {
            SCOPED_TRACE(group.id.toStdString());
            EXPECT_TRUE(hyphenatedWords.match(group.id).hasMatch());
            EXPECT_FALSE(ids.contains(group.id));
            ids.insert(group.id);
            EXPECT_FALSE(group.title.isEmpty());
            EXPECT_TRUE(group.subtitle.endsWith(u'.'));
            EXPECT_FALSE(group.icon.isEmpty());
        }
    }
    const SettingsWindowSectionGroup about = SettingsWindowSectionSupport::groups(advanced).last();
    EXPECT_EQ(about.icon, "info.circle");
    EXPECT_EQ(SettingsWindowSectionSupport::groups(aiModes)[1],
              (SettingsWindowSectionGroup{"app-rules", "App Rules",
                                          "Decide how Dantrel adapts when you move between apps.",
                                          "rectangle.split.3x1"}));
}

TEST(SettingsWindowSectionSupportTests, InputDevicesMentionSystemAudioOnlyWhereItIsCaptured) {
    const auto subtitle = [](AppDistributionChannel channel) {
        return SettingsWindowSectionSupport::groups(audio, channel).first().subtitle;
    };
    EXPECT_EQ(subtitle(AppDistributionChannel::direct),
              "Choose and test the microphones and system audio sources Dantrel listens to.");
    EXPECT_EQ(subtitle(AppDistributionChannel::appStore),
              "Choose and test the microphones Dantrel listens to.");
}

} // namespace
} // namespace velmora
