/*
 * Resolves what a settings page is built over: an override set on the struct wins, otherwise a
 * default is taken from the services or the application.
 */
#include "SettingsPageEnvironment.h"

#include "SettingsSectionCatalog.h"
#include "SettingsSectionRegistry.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionSupport.h"

namespace velmora {

const ViewServices& SettingsPageEnvironment::viewServices() const {
    return requiredService(services, "services");
}

WhisperModelManager& SettingsPageEnvironment::whisperModelManager() const {
    // The services are asked only when no manager is set, so a page with its own manager can do
    // without them here.
    return modelManager != nullptr ? *modelManager : viewServices().whisperModels();
}

const DesktopEnvironment& SettingsPageEnvironment::desktopEnvironment() const {
    return requiredSetting(desktop, "desktop");
}

const SettingsSectionRegistry& SettingsPageEnvironment::sectionRegistry() const {
    return sections != nullptr ? *sections : SettingsSectionCatalog::standard();
}

QList<SettingsWindowSectionGroup> SettingsPageEnvironment::groupsFor(SettingsWindowTab tab) const {
    // A provider gets the tab alone; channel counts only for the standard groups.
    return groups ? groups(tab) : SettingsWindowSectionSupport::groups(tab, channel);
}

SystemCapabilityProfile SettingsPageEnvironment::recommendationMachine() const {
    return machine.value_or(SystemCapabilityProfile::current());
}

} // namespace velmora
