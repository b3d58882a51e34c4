#pragma once

#include "Velmora/Services/Desktop/DesktopEnvironment.h"
#include "Velmora/Views/Settings/General/TaskbarEntryState.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionGroup.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QList>

#include <functional>
#include <optional>

namespace velmora {

class AppState;
class SettingsSectionRegistry;
class ViewServices;
class WhisperModelManager;

// What the settings pages are built over: the application state, the
// services, model manager and desktop handed on to their sections, the
// restart-onboarding action, and where sections and section groups come
// from. The services are the composition root's; the other defaults are the
// application's.
struct SettingsPageEnvironment {
    using GroupsProvider = std::function<QList<SettingsWindowSectionGroup>(SettingsWindowTab)>;

    // Handed on to the sections that need it; may be absent (previews, tests).
    AppState* appState = nullptr;
    // What the sections are built over; a page that builds sections needs
    // them.
    const ViewServices* services = nullptr;
    // The services' model manager when null.
    WhisperModelManager* modelManager = nullptr;
    std::function<void()> onStartOnboarding = [] {
    };
    // The standard section catalogue when null.
    const SettingsSectionRegistry* sections = nullptr;
    AppDistributionChannel channel = AppDistributionTarget::channel;
    // The tab's section groups for `channel` when empty.
    GroupsProvider groups{};
    // The machine a first voice quality profile is recommended for; this
    // one when absent.
    std::optional<SystemCapabilityProfile> machine{};
    // What the sections reach the desktop, the keyboard and the sound server
    // through; a page that builds sections needs it.
    std::optional<DesktopEnvironment> desktop{};
    // What the shell says about the windows' taskbar entry (nothing in
    // previews and tests).
    TaskbarEntryState taskbarEntry{};

    const ViewServices& viewServices() const;
    WhisperModelManager& whisperModelManager() const;
    const DesktopEnvironment& desktopEnvironment() const;
    const SettingsSectionRegistry& sectionRegistry() const;
    QList<SettingsWindowSectionGroup> groupsFor(SettingsWindowTab tab) const;
    SystemCapabilityProfile recommendationMachine() const;
};

} // namespace velmora
