/*
 * Keeps the selected tab and mirrors it into the defaults store. Both restoring and showing reduce
 * a tab to its sidebar entry, so selectedTab_ doesn't become files from a stored or shown value.
 */
#include "MainWindowNavigationModel.h"

namespace velmora {

namespace {

MainWindowTab restoredTab(const UserDefaultsStore& defaults, MainWindowTab fallback) {
    const std::optional<QString> stored =
        defaults.string(MainWindowNavigationModel::lastSelectedTabKey);
    if (!stored) {
        return fallback;
    }
    if (const std::optional<MainWindowTab> tab = mainWindowTabFromRawValue(*stored)) {
        return sidebarSelectionTab(*tab);
    }
    return migratedMainWindowTab(*stored).value_or(fallback);
}

} // namespace

// defaults_ is declared before selectedTab_ and so initialised first; restoredTab must read the
// member, as the parameter has been moved from.
MainWindowNavigationModel::MainWindowNavigationModel(MainWindowTab selectedTab,
                                                     std::shared_ptr<UserDefaultsStore> defaults,
                                                     QObject* parent)
    : QObject(parent)
    , defaults_(std::move(defaults))
    , selectedTab_(restoredTab(*defaults_, selectedTab)) {}

void MainWindowNavigationModel::show(MainWindowTab tab) {
    const MainWindowTab shownTab = sidebarSelectionTab(tab);
    if (shownTab != selectedTab_) {
        selectedTab_ = shownTab;
        Q_EMIT selectedTabChanged(selectedTab_);
    }
    // Written even if the selection didn't change, which replaces a stored legacy name or fills in
    // a missing one.
    defaults_->setString(lastSelectedTabKey, toRawValue(shownTab));
}

} // namespace velmora
