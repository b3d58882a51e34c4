/*
 * Keeps the selected settings tab in step with the defaults store and holds at most one pending
 * scroll request: a section and, for local models, optionally a row id. The public methods that
 * open a tab settle the tab before they touch the request, so a listener woken by the section
 * signal already reads the new tab.
 */
#include "SettingsWindowNavigationModel.h"

namespace velmora {

namespace {

SettingsWindowTab restoredTab(const UserDefaultsStore& defaults, SettingsWindowTab fallback) {
    const std::optional<QString> stored =
        defaults.string(SettingsWindowNavigationModel::lastSelectedSettingsTabKey);
    if (!stored) {
        return fallback;
    }
    return settingsWindowTabFromRawValue(*stored).value_or(fallback);
}

} // namespace

// defaults must not be null: it is dereferenced here to restore the tab. defaults_ is declared
// before selectedTab_, so it is filled first.
SettingsWindowNavigationModel::SettingsWindowNavigationModel(
    SettingsWindowTab selectedTab, std::shared_ptr<UserDefaultsStore> defaults, QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , selectedTab_(restoredTab(*defaults_, selectedTab)) {}

void SettingsWindowNavigationModel::show(SettingsWindowTab tab,
                                         std::optional<SettingsWindowSectionTarget> sectionTarget) {
    selectTab(tab);
    // Cleared before the section signal goes out, so its listeners never see a stale row.
    requestedModelRowId_.reset();
    setRequestedSectionTarget(sectionTarget);
}

void SettingsWindowNavigationModel::showModelRow(const QString& modelId) {
    selectTab(SettingsWindowTab::voiceSetup);
    requestedModelRowId_ = modelId;
    // The setter stays silent for an unchanged section, so a further row request has to be
    // announced here.
    if (requestedSectionTarget_ == SettingsWindowSectionTarget::localModels) {
        Q_EMIT requestedSectionTargetChanged();
    } else {
        setRequestedSectionTarget(SettingsWindowSectionTarget::localModels);
    }
}

void SettingsWindowNavigationModel::showKeepingRequest(SettingsWindowTab tab) {
    if (tab == selectedTab_ && requestedSectionTarget_) {
        selectTab(tab);
        return;
    }
    show(tab);
}

void SettingsWindowNavigationModel::selectTab(SettingsWindowTab tab) {
    if (tab != selectedTab_) {
        selectedTab_ = tab;
        Q_EMIT selectedTabChanged(selectedTab_);
    }
    // Written even when the tab is unchanged, because a fallback chosen at construction was never
    // stored.
    defaults_->setString(lastSelectedSettingsTabKey, toRawValue(tab));
}

void SettingsWindowNavigationModel::showPrimaryLandingTab() {
    show(settingsWindowPrimaryLandingTab);
}

void SettingsWindowNavigationModel::clearRequestedSectionTarget(
    SettingsWindowSectionTarget target) {
    if (requestedSectionTarget_ == target) {
        requestedModelRowId_.reset();
        setRequestedSectionTarget(std::nullopt);
    }
}

void SettingsWindowNavigationModel::setRequestedSectionTarget(
    std::optional<SettingsWindowSectionTarget> target) {
    if (target != requestedSectionTarget_) {
        requestedSectionTarget_ = target;
        Q_EMIT requestedSectionTargetChanged();
    }
}

} // namespace velmora
