/*
 * Keeps navigation closures as dynamic properties on a widget and finds them by walking up the
 * parent chain, so a view deep in the tree can navigate without having been handed anything.
 * install writes the properties, of begins with the struct's do-nothing defaults and overwrites
 * those it finds, and open turns a recovery action into one call. The result of of is a copy, so a
 * view that keeps it does not see a later install.
 */
#include "NavigationEnvironment.h"

#include <QVariant>
#include <QWidget>

#include <memory>

namespace velmora {
namespace {

// Each closure is kept under a key of its own, so a subtree may replace one
// and still see the other from further up.
constexpr const char* navigateToMainTabKey = "dantrel.navigation.navigateToMainTab";
constexpr const char* showSettingsTabKey = "dantrel.navigation.showSettingsTab";
constexpr const char* showSettingsSectionKey = "dantrel.navigation.showSettingsSection";
constexpr const char* showModelRowKey = "dantrel.navigation.showModelRow";

template <typename Closure>
void store(QWidget& root, const char* key, const Closure& closure) {
    // Setting an invalid QVariant removes the dynamic property, so lookUp passes over this widget
    // and goes on to its parent.
    if (closure) {
        root.setProperty(key, QVariant::fromValue(std::make_shared<const Closure>(closure)));
    } else {
        root.setProperty(key, QVariant());
    }
}

template <typename Closure>
void lookUp(const QWidget& view, const char* key, Closure& closure) {
    for (const QWidget* widget = &view; widget != nullptr; widget = widget->parentWidget()) {
        const QVariant value = widget->property(key);
        if (value.isValid()) {
            // The type asked for must be exactly the one store wrapped, const included; with
            // another type value() would give a null pointer, dereferenced here.
            closure = *value.value<std::shared_ptr<const Closure>>();
            return;
        }
    }
}

} // namespace

void NavigationEnvironment::install(QWidget& root, const NavigationEnvironment& environment) {
    store(root, navigateToMainTabKey, environment.navigateToMainTab);
    store(root, showSettingsTabKey, environment.showSettingsTab);
    store(root, showSettingsSectionKey, environment.showSettingsSection);
    store(root, showModelRowKey, environment.showModelRow);
}

NavigationEnvironment NavigationEnvironment::of(const QWidget& view) {
    NavigationEnvironment environment;
    lookUp(view, navigateToMainTabKey, environment.navigateToMainTab);
    lookUp(view, showSettingsTabKey, environment.showSettingsTab);
    lookUp(view, showSettingsSectionKey, environment.showSettingsSection);
    lookUp(view, showModelRowKey, environment.showModelRow);
    return environment;
}

// The order matters when an action carries several targets: the main-window tab wins over the
// model, and the model over the section. The chosen closure must not be empty, or std::function
// throws; an environment from of meets this.
void NavigationEnvironment::open(const RecordingRecoveryAction& action) const {
    if (action.mainWindowTab) {
        navigateToMainTab(*action.mainWindowTab);
    } else if (action.modelId) {
        showModelRow(*action.modelId);
    } else if (action.sectionTarget) {
        showSettingsSection(action.settingsTab, *action.sectionTarget);
    } else {
        showSettingsTab(action.settingsTab);
    }
}

} // namespace velmora
