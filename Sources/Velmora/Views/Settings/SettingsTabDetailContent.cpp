/*
 * Assembles the content of one settings tab: a header, then the tab's sections, then a stretch
 * that holds them at the top. A fixed plan per tab says which section names go under which section
 * group, and the groups themselves come from the page environment. Diagnostics bypasses the plan
 * and places a single section that sees all groups. Other tabs get one cluster per plan entry, and
 * each section widget comes from the registry, apart from the one the page constructs itself.
 */
#include "SettingsTabDetailContent.h"

#include "ModelsSettingsView.h"
#include "SettingsFeatureCluster.h"
#include "SettingsPageHeader.h"
#include "SettingsSectionName.h"
#include "SettingsSectionRegistry.h"
#include "Velmora/Design/VLBlockColumn.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionTarget.h"

#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

// Only the audio tab's text depends on the distribution channel; the others ignore it.
QString subtitle(SettingsWindowTab tab, AppDistributionChannel channel) {
    switch (tab) {
    case SettingsWindowTab::diagnostics:
        return QStringLiteral("Readiness, shortcuts, models, AI, storage, and app identity");
    case SettingsWindowTab::general:
        return QStringLiteral("Output behavior, startup, recording display, and app behavior");
    case SettingsWindowTab::audio:
        // The text must not offer system audio on a channel that lacks the capability.
        return supports(channel, AppDistributionCapability::systemAudioCapture)
                   ? QStringLiteral("Choose microphones and system audio sources for recording "
                                    "and diagnostics")
                   : QStringLiteral("Choose microphones for recording and diagnostics");
    case SettingsWindowTab::voiceSetup:
        return QStringLiteral("Voice quality, language, recording behavior, and local engines");
    case SettingsWindowTab::aiModes:
        return QStringLiteral("Modes, per-app rules, AI enhancement, and provider setup");
    case SettingsWindowTab::shortcuts:
        return QStringLiteral("Global shortcuts and mode triggers");
    case SettingsWindowTab::advanced:
        return QStringLiteral(
            "Permissions, diagnostics, data management, and advanced engine controls");
    }
    // The switch has no default label, so a compiler that checks enum switches can report a newly
    // added tab; this return serves values outside the listed cases.
    return {};
}

} // namespace

SettingsTabDetailContent::Header SettingsTabDetailContent::header(SettingsWindowTab tab,
                                                                  AppDistributionChannel channel) {
    return {title(tab), subtitle(tab, channel), icon(tab)};
}

// Each entry holds an index into the tab's group list, the section names in display order, and an
// optional extra scroll identity. Entry order is the order on screen and may differ from group
// order, so changing the order of the groups elsewhere means revising these indexes.
QList<SettingsTabDetailContent::ClusterPlan>
SettingsTabDetailContent::clusterPlan(SettingsWindowTab tab) {
    namespace name = SettingsSectionName;
    switch (tab) {
    case SettingsWindowTab::diagnostics:
        // Empty because the constructor sends this tab to buildDiagnostics() instead.
        return {};
    case SettingsWindowTab::general:
        return {
            {0, {name::generalStartup}, {}},
            {1, {name::generalTextOutput}, {}},
            {2, {name::generalBehavior}, {}},
            {3, {name::generalAudioPrivacy}, {}},
        };
    case SettingsWindowTab::audio:
        return {{0, {name::audioSourcesWorkspace}, {}}};
    case SettingsWindowTab::voiceSetup:
        // The voice-quality group comes first although it is the fourth.
        return {
            {3, {name::modelsSettings}, {}},
            {0,
             {name::transcriptionEngine, name::transcriptionLanguage,
              name::transcriptionTranslation},
             toRawValue(SettingsWindowSectionTarget::speechEngine)},
            {1, {name::transcriptionOutputFormat, name::transcriptionTextProcessing}, {}},
            {2,
             {name::transcriptionRecordingLimits, name::transcriptionExperimental,
              name::vocabularySettings},
             {}},
        };
    case SettingsWindowTab::aiModes:
        return {
            {0, {name::modeEditor}, {}},
            {1, {name::perAppModeSettings}, {}},
            {2, {name::aiSettings}, {}},
        };
    case SettingsWindowTab::shortcuts:
        return {{0, {name::shortcutsSettings}, {}}};
    case SettingsWindowTab::advanced:
        return {
            {0, {name::advancedEngineSettings, name::advancedBatchRuntimeSettings}, {}},
            {1, {name::advancedDataSettings}, {}},
            {2, {name::permissionsSettings}, {}},
            {3, {name::aboutSettings}, {}},
        };
    }
    return {};
}

// The parameter is moved into environment_, so the body has to read the member and not the
// argument. The header is added first and the stretch last; the build methods append to the same
// layout in between, so this order fixes the page from top to bottom.
SettingsTabDetailContent::SettingsTabDetailContent(SettingsPageEnvironment environment,
                                                   SettingsWindowTab tab, QWidget* parent)
    : QWidget(parent), environment_(std::move(environment)), tab_(tab) {
    setObjectName(QStringLiteral("settingsTabDetailContent_") + toRawValue(tab));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    // The page's header and its section groups start at one left edge.
    VLBlockColumn::mark(*this);

    const QList<SettingsWindowSectionGroup> groups = environment_.groupsFor(tab);
    const Header words = header(tab, environment_.channel);
    header_ = new SettingsPageHeader(words.title, words.subtitle, words.icon, this);
    column->addWidget(header_);

    if (tab == SettingsWindowTab::diagnostics) {
        buildDiagnostics(groups);
    } else {
        buildClusters(groups);
    }
    // Added after the sections, so spare height collects below them instead of spreading them
    // apart.
    column->addStretch(1);
}

// Passes the full list on through the context, since the section is not wrapped in a cluster that
// would show a group.
void SettingsTabDetailContent::buildDiagnostics(const QList<SettingsWindowSectionGroup>& groups) {
    layout()->addWidget(makeSection(SettingsSectionName::readinessDiagnostics, groups));
}

// Turns plan entries into clusters. Relies on the constructor having installed the layout, and
// records each cluster in clusters_ in screen order, which for voice setup is not group order.
void SettingsTabDetailContent::buildClusters(const QList<SettingsWindowSectionGroup>& groups) {
    for (const ClusterPlan& plan : clusterPlan(tab_)) {
        // The environment may supply fewer groups than the plan expects; at() must not be called
        // past the end. With three voice setup groups, entry 3 is skipped and entries 0, 1 and 2
        // are still built.
        if (plan.groupIndex >= groups.size()) {
            continue;
        }
        auto* cluster = new SettingsFeatureCluster(groups.at(plan.groupIndex), this);
        // Lets the cluster be reached by a second scroll identity; of the plans here, only the
        // speech engine entry sets one.
        if (plan.extraIdentity) {
            cluster->addScrollIdentity(*plan.extraIdentity);
        }
        // Both engine sections go into one inner column, so the cluster receives a single widget
        // and the gap between them comes from advancedEngineSpacing rather than from the cluster.
        if (tab_ == SettingsWindowTab::advanced && plan.groupIndex == 0) {
            // The engine controls stand a little further apart than sections.
            auto* engineColumn = new QWidget(cluster);
            auto* engineLayout = new QVBoxLayout(engineColumn);
            engineLayout->setContentsMargins(0, 0, 0, 0);
            engineLayout->setSpacing(advancedEngineSpacing);
            for (const QString& name : plan.sections) {
                engineLayout->addWidget(makeSection(name, groups));
            }
            cluster->addWidget(engineColumn);
        } else {
            for (const QString& name : plan.sections) {
                cluster->addWidget(makeSection(name, groups));
            }
        }
        layout()->addWidget(cluster);
        clusters_.append(cluster);
    }
}

// Returns a widget parented to this page, which the caller then places in a layout or cluster. The
// result is not null, because the registry substitutes a placeholder when it has nothing to build.
QWidget* SettingsTabDetailContent::makeSection(const QString& name,
                                               const QList<SettingsWindowSectionGroup>& groups) {
    // Handled before the registry lookup, so a factory registered under this name would not be
    // used by this page.
    if (name == SettingsSectionName::modelsSettings) {
        return new ModelsSettingsView(environment_, this);
    }
    const SettingsSectionRegistry& registry = environment_.sectionRegistry();
    // Refers to environment_ without copying it and lives only for this call, so a factory must
    // not keep the context.
    const SettingsSectionContext context{environment_, tab_, groups};
    // The unique_ptr gives up ownership here and the Qt parent set next takes it over; nothing
    // should return between the two, or the widget would leak.
    QWidget* section = registry.make(name, context).release();
    section->setParent(this);
    // The contains() test keeps a placeholder for an unregistered editor at its natural height
    // instead of stretching an almost empty card.
    if (name == SettingsSectionName::modeEditor && registry.contains(name)) {
        section->setMinimumHeight(modeEditorMinimumHeight);
    }
    return section;
}

} // namespace velmora
