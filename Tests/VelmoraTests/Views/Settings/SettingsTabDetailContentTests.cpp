/*
 * Builds whole settings pages for given tabs and checks their header, their clusters and the
 * sections inside them. The fixture supplies an environment whose registry makes stub sections
 * that record how they were called, so tests can read both the widget tree and the recorded calls.
 * Pages are never shown: order is read from the layout's items, not from positions. Some tests
 * copy the environment and swap one part, the registry or the group list, to see how a page copes
 * when sections or groups are absent.
 */
#include "Design/ComponentTestSupport.h"
#include "SettingsViewTestSupport.h"
#include "Velmora/Design/VLHeadingLabel.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Views/Settings/ModelsSettingsView.h"
#include "Velmora/Views/Settings/SettingsFeatureCluster.h"
#include "Velmora/Views/Settings/SettingsPageHeader.h"
#include "Velmora/Views/Settings/SettingsSectionName.h"
#include "Velmora/Views/Settings/SettingsSectionPlaceholder.h"
#include "Velmora/Views/Settings/SettingsTabDetailContent.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionSupport.h"
#include "Views/RootViewServices.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace name = SettingsSectionName;

class SettingsTabDetailContentTests : public ::testing::Test {
protected:
    // The environment holds plain pointers into the fixture and owns nothing, so a page must not
    // outlive the test. The group list is left unset here; a test that wants another one assigns
    // it to its copy.
    SettingsPageEnvironment
    environment(AppDistributionChannel channel = AppDistributionChannel::direct) {
        return SettingsPageEnvironment{
            .services = &services.views(),
            .modelManager = models.manager.get(),
            .sections = &stub.registry,
            .channel = channel,
        };
    }

    // The names of the stub sections inside `cluster`, in order.
    static QStringList sectionsIn(const QWidget& cluster) {
        QStringList names;
        // Labels without the stub prefix are passed over, so titles and texts that belong to other
        // widgets in the cluster do not count. The name itself is read from the label's text, not
        // cut out of the object name.
        for (const QLabel* label : cluster.findChildren<QLabel*>()) {
            if (label->objectName().startsWith(QStringLiteral("stubSection_"))) {
                names.append(label->text());
            }
        }
        return names;
    }

    // Reads the id of each cluster's group and not its scroll identities, so an extra target such
    // as "speech-engine" does not appear in the result.
    static QStringList clusterIds(const SettingsTabDetailContent& page) {
        QStringList ids;
        for (const SettingsFeatureCluster* cluster : page.clusters()) {
            ids.append(cluster->group().id);
        }
        return ids;
    }

    test::DesignSystemScope design;
    test::TemporaryModelManager models;
    // Filled with all section names, so no placeholder is expected unless a test swaps the
    // registry. The calls list grows with each page built in a test.
    test::RecordingSectionRegistry stub{test::allSectionNames()};
    const test::RootViewServices services;
};

TEST_F(SettingsTabDetailContentTests, EachPageHasTheHeaderOfItsTab) {
    // The strings are compared in full, so a change of wording on a page has to be made here too.
    struct Case {
        SettingsWindowTab tab;
        const char* title;
        const char* subtitle;
        const char* icon;
    };
    const QList<Case> cases = {
        {SettingsWindowTab::diagnostics, "Diagnostics",
         "Readiness, shortcuts, models, AI, storage, and app identity", "checkmark.shield"},
        {SettingsWindowTab::general, "General",
         "Output behavior, startup, recording display, and app behavior", "slider.horizontal.3"},
        {SettingsWindowTab::audio, "Audio Devices",
         "Choose microphones and system audio sources for recording and diagnostics", "mic.circle"},
        {SettingsWindowTab::voiceSetup, "Dictation",
         "Voice quality, language, recording behavior, and local engines", "waveform"},
        {SettingsWindowTab::aiModes, "AI & Modes",
         "Modes, per-app rules, AI enhancement, and provider setup", "sparkles.rectangle.stack"},
        {SettingsWindowTab::shortcuts, "Shortcuts", "Global shortcuts and mode triggers",
         "keyboard"},
        {SettingsWindowTab::advanced, "Advanced",
         "Permissions, diagnostics, data management, and advanced engine controls", "gearshape.2"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.title);
        SettingsTabDetailContent page(environment(), expected.tab);
        EXPECT_EQ(page.header().titleLabel().text(), QString::fromUtf8(expected.title));
        EXPECT_EQ(page.header().subtitleLabel().text(), QString::fromUtf8(expected.subtitle));
        EXPECT_EQ(page.header().iconTile().symbol(), QString::fromUtf8(expected.icon));
        // The header comes first.
        EXPECT_EQ(page.layout()->itemAt(0)->widget(), &page.header());
    }
}

// The channel affects the text of the header: the direct channel mentions system audio sources,
// the store channel only microphones.
TEST_F(SettingsTabDetailContentTests, AudioSubtitleNamesSystemAudioOnlyWhereTheChannelCapturesIt) {
    SettingsTabDetailContent direct(environment(AppDistributionChannel::direct),
                                    SettingsWindowTab::audio);
    EXPECT_EQ(direct.header().subtitleLabel().text(),
              QStringLiteral(
                  "Choose microphones and system audio sources for recording and diagnostics"));
    SettingsTabDetailContent store(environment(AppDistributionChannel::appStore),
                                   SettingsWindowTab::audio);
    EXPECT_EQ(store.header().subtitleLabel().text(),
              QStringLiteral("Choose microphones for recording and diagnostics"));
    // The page for the store channel still has its one cluster with the audio workspace in it.
    EXPECT_EQ(clusterIds(store), QStringList{QStringLiteral("input-devices")});
    EXPECT_EQ(sectionsIn(*store.clusters().at(0)), QStringList{name::audioSourcesWorkspace});
}

TEST_F(SettingsTabDetailContentTests, ClustersStandInTheOrderOfThePageWithTheirSections) {
    // The two lists run side by side: sections.at(i) names the content of the cluster ids.at(i).
    // For voiceSetup, index 1 is "language-translation" and holds three sections. The audio and
    // diagnostics tabs are left to tests of their own.
    struct Case {
        SettingsWindowTab tab;
        QStringList ids;
        QList<QStringList> sections;
    };
    const QList<Case> cases = {
        {SettingsWindowTab::general,
         {"startup-presence", "output-destination", "behavior-notifications", "audio-privacy"},
         {{name::generalStartup},
          {name::generalTextOutput},
          {name::generalBehavior},
          {name::generalAudioPrivacy}}},
        {SettingsWindowTab::voiceSetup,
         {"voice-quality", "language-translation", "output-cleanup", "limits-preview"},
         {{name::modelSettings},
          {name::transcriptionEngine, name::transcriptionLanguage, name::transcriptionTranslation},
          {name::transcriptionOutputFormat, name::transcriptionTextProcessing},
          {name::transcriptionRecordingLimits, name::transcriptionExperimental,
           name::vocabularySettings}}},
        {SettingsWindowTab::aiModes,
         {"modes", "app-rules", "providers"},
         {{name::modeEditor}, {name::perAppModeSettings}, {name::aiSettings}}},
        {SettingsWindowTab::shortcuts, {"shortcuts-overview"}, {{name::shortcutsSettings}}},
        {SettingsWindowTab::advanced,
         {"engine-tuning", "diagnostics-data", "permissions",
          SettingsWindowSectionSupport::groups(SettingsWindowTab::advanced).at(3).id},
         {{name::advancedEngineSettings, name::advancedBatchRuntimeSettings},
          {name::advancedDataSettings},
          {name::permissionsSettings},
          {name::aboutSettings}}},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(toRawValue(expected.tab).toStdString());
        // The registry is shared by all cases. Without this the calls of the former tab would
        // remain and fail the comparison of tabs at the end of the loop.
        stub.calls.clear();
        SettingsTabDetailContent page(environment(), expected.tab);
        EXPECT_EQ(clusterIds(page), expected.ids);
        // Has to stop the test on a mismatch, since the loop uses one index for both lists and
        // at() must not run past the end.
        ASSERT_EQ(page.clusters().size(), expected.sections.size());
        for (int index = 0; index < page.clusters().size(); ++index) {
            // The header is item 0 of the layout, so cluster 0 is item 1 and cluster 3 is item 4.
            const SettingsFeatureCluster& cluster = *page.clusters().at(index);
            EXPECT_EQ(sectionsIn(cluster), expected.sections.at(index)) << index;
            // Clusters follow the header one under the other.
            EXPECT_EQ(page.layout()->itemAt(index + 1)->widget(), &cluster);
        }
        // A section is told which tab it is built for, and that must be the tab of the page and
        // not a fixed one.
        for (const auto& call : stub.calls) {
            EXPECT_EQ(call.tab, expected.tab);
        }
    }
}

TEST_F(SettingsTabDetailContentTests, DictationPageOpensWithTheModelsAndAnswersToTheEngineTarget) {
    SettingsTabDetailContent page(environment(), SettingsWindowTab::voiceSetup);
    ASSERT_EQ(page.clusters().size(), 4);
    EXPECT_NE(page.clusters().at(0)->findChild<ModelsSettingsView*>(), nullptr);
    // The second cluster answers to two targets, its own group id first and then the one for the
    // engine. A jump to "speech-engine" thus lands on the language cluster, although no group on
    // this page has that id.
    EXPECT_EQ(
        page.clusters().at(1)->scrollIdentities(),
        QStringList({QStringLiteral("language-translation"), QStringLiteral("speech-engine")}));
    EXPECT_EQ(SettingsFeatureCluster::find(page, QStringLiteral("speech-engine")),
              page.clusters().at(1));
    // Index 1 is left out because it has the two identities checked above; the others must keep to
    // one, so that the engine target stays unique.
    for (int index : {0, 2, 3}) {
        EXPECT_EQ(page.clusters().at(index)->scrollIdentities().size(), 1) << index;
    }
}

// This tab is the exception among the pages: it makes no clusters and passes all its groups to a
// single section, which has to arrange them itself.
TEST_F(SettingsTabDetailContentTests, DiagnosticsPageHandsTheWholeGroupListToTheReadinessView) {
    SettingsTabDetailContent page(environment(), SettingsWindowTab::diagnostics);
    EXPECT_TRUE(page.clusters().isEmpty());
    EXPECT_TRUE(page.findChildren<SettingsFeatureCluster*>().isEmpty());
    // Asserted because the next lines read the first call; it also shows that no other section is
    // built for this tab.
    ASSERT_EQ(stub.calls.size(), 1);
    EXPECT_EQ(stub.calls.at(0).name, name::readinessDiagnostics);
    EXPECT_EQ(stub.calls.at(0).groups,
              SettingsWindowSectionSupport::groups(SettingsWindowTab::diagnostics));
    // With no clusters, the section itself takes the place right after the header, which is item
    // 0.
    EXPECT_EQ(page.layout()->itemAt(1)->widget()->objectName(),
              QStringLiteral("stubSection_") + name::readinessDiagnostics);
}

TEST_F(SettingsTabDetailContentTests, UnregisteredSectionsShowTitledPlaceholders) {
    // Declared before the page, because the environment keeps only a pointer to the registry and
    // the page must be gone before the registry is.
    SettingsSectionRegistry empty;
    SettingsPageEnvironment bare = environment();
    // Only the registry changes; services, model manager and channel stay as in the other tests,
    // so the placeholders can come from nothing else.
    bare.sections = &empty;
    SettingsTabDetailContent page(bare, SettingsWindowTab::aiModes);
    const QList<SettingsSectionPlaceholder*> placeholders =
        page.findChildren<SettingsSectionPlaceholder*>();
    QStringList names;
    for (const SettingsSectionPlaceholder* placeholder : placeholders) {
        names.append(placeholder->name());
        const auto* title = placeholder->findChild<VLHeadingLabel*>();
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->text(), placeholder->name());
    }
    // The order is part of the check: placeholders stand where the real sections would, in the
    // order of the clusters.
    EXPECT_EQ(names, QStringList({name::modeEditor, name::perAppModeSettings, name::aiSettings}));
    // Only a real mode editor is held to its 600 minimum.
    EXPECT_LT(placeholders.at(0)->minimumHeight(),
              SettingsTabDetailContent::modeEditorMinimumHeight);

    // The same tab with the full registry, as the counterpart: here the mode editor is registered,
    // so the minimum height applies to its stub.
    SettingsTabDetailContent registered(environment(), SettingsWindowTab::aiModes);
    const auto* editor =
        registered.findChild<QLabel*>(QStringLiteral("stubSection_") + name::modeEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->minimumHeight(), 600);
}

TEST_F(SettingsTabDetailContentTests, AShortGroupListLeavesTheMissingClustersOut) {
    const QList<SettingsWindowSectionGroup> generalGroups =
        SettingsWindowSectionSupport::groups(SettingsWindowTab::general);
    SettingsPageEnvironment shortList = environment();
    // Keeps the first two groups for voiceSetup and the first one for any other tab. The list need
    // not follow the order of the page: voiceSetup's first two groups are "language-translation"
    // and "output-cleanup", while the full page opens with "voice-quality".
    shortList.groups = [&](SettingsWindowTab tab) {
        QList<SettingsWindowSectionGroup> groups = SettingsWindowSectionSupport::groups(tab);
        return groups.mid(0, tab == SettingsWindowTab::voiceSetup ? 2 : 1);
    };
    SettingsTabDetailContent general(shortList, SettingsWindowTab::general);
    // The page drops the clusters whose groups are not in the list and keeps the rest, without
    // making empty ones in their place.
    EXPECT_EQ(clusterIds(general), QStringList{generalGroups.at(0).id});

    // The Dictation page without its fourth group has no models cluster.
    SettingsTabDetailContent dictation(shortList, SettingsWindowTab::voiceSetup);
    EXPECT_EQ(clusterIds(dictation), QStringList({QStringLiteral("language-translation"),
                                                  QStringLiteral("output-cleanup")}));
    EXPECT_EQ(dictation.findChild<ModelsSettingsView*>(), nullptr);

    shortList.groups = [](SettingsWindowTab) {
        return QList<SettingsWindowSectionGroup>{};
    };
    // An empty list is tried on each tab, so code that picks a group by its place in the list must
    // first make sure that it is there. The page is still built, just without clusters.
    for (const SettingsWindowTab tab : allSettingsWindowTabs) {
        SettingsTabDetailContent page(shortList, tab);
        EXPECT_TRUE(page.clusters().isEmpty()) << toRawValue(tab).toStdString();
    }
}

} // namespace
} // namespace velmora
