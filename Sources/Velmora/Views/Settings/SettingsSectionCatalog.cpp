#include "SettingsSectionCatalog.h"

#include "SettingsSectionName.h"
#include "Velmora/Views/AudioSources/AudioSourcesWorkspaceView.h"
#include "Velmora/Views/Settings/Advanced/AdvancedBatchRuntimeSettingsSection.h"
#include "Velmora/Views/Settings/Advanced/AdvancedDataSettingsSection.h"
#include "Velmora/Views/Settings/General/GeneralAudioPrivacySection.h"
#include "Velmora/Views/Settings/General/GeneralBehaviorSection.h"
#include "Velmora/Views/Settings/General/GeneralStartupSection.h"
#include "Velmora/Views/Settings/General/GeneralTextOutputSection.h"
#include "Velmora/Views/Settings/Modes/ModeEditorView.h"
#include "Velmora/Views/Settings/Modes/PerAppModeSettingsView.h"
#include "Velmora/Views/Settings/Providers/AISettingsView.h"
#include "VelmoraCore/Configuration/Preferences/AppPreferences.h"
#include "VelmoraCore/Configuration/Preferences/UserDefaultsStore.h"

namespace velmora::SettingsSectionCatalog {

SettingsSectionRegistry makeStandard() {
    namespace name = SettingsSectionName;
    SettingsSectionRegistry registry;
    // One line per section: its name and how it is made.
    registry.add(name::generalStartup, [](const SettingsSectionContext& context) {
        return std::make_unique<GeneralStartupSection>(context.page.onStartOnboarding);
    });
    registry.add(name::generalTextOutput, [](const SettingsSectionContext&) {
        return std::make_unique<GeneralTextOutputSection>();
    });
    registry.add(name::generalBehavior, [](const SettingsSectionContext&) {
        return std::make_unique<GeneralBehaviorSection>();
    });
    registry.add(name::generalAudioPrivacy, [](const SettingsSectionContext&) {
        return std::make_unique<GeneralAudioPrivacySection>();
    });
    registry.add(name::audioSourcesWorkspace, [](const SettingsSectionContext&) {
        return std::make_unique<AudioSourcesWorkspaceView>(
            AppPreferences(UserDefaultsStore::standard()));
    });
    registry.add(name::modeEditor,
                 [](const SettingsSectionContext&) { return std::make_unique<ModeEditorView>(); });
    registry.add(name::perAppModeSettings, [](const SettingsSectionContext&) {
        return std::make_unique<PerAppModeSettingsView>();
    });
    registry.add(name::aiSettings,
                 [](const SettingsSectionContext&) { return std::make_unique<AISettingsView>(); });
    registry.add(name::advancedBatchRuntimeSettings, [](const SettingsSectionContext&) {
        return std::make_unique<AdvancedBatchRuntimeSettingsSection>();
    });
    registry.add(name::advancedDataSettings, [](const SettingsSectionContext&) {
        return std::make_unique<AdvancedDataSettingsSection>();
    });
    return registry;
}

const SettingsSectionRegistry& standard() {
    static const SettingsSectionRegistry registry = makeStandard();
    return registry;
}

} // namespace velmora::SettingsSectionCatalog
