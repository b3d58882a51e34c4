#pragma once

#include "SettingsPageEnvironment.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionGroup.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QList>

namespace velmora {

// What a section factory gets: the page's environment, the page's tab and
// its section groups (the diagnostics page hands its whole list on). Valid
// only while the factory runs: a section copies what it keeps.
struct SettingsSectionContext {
    const SettingsPageEnvironment& page;
    SettingsWindowTab tab;
    QList<SettingsWindowSectionGroup> groups;
};

} // namespace velmora
