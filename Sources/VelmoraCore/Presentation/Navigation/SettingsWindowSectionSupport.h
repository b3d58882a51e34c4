#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowSectionGroup.h"
#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QList>

// How each settings tab groups its sections.
namespace velmora::SettingsWindowSectionSupport {

// The tab's groups in the order it shows them. The audio tab's wording
// depends on whether the channel captures system audio.
QList<SettingsWindowSectionGroup>
groups(SettingsWindowTab tab, AppDistributionChannel channel = AppDistributionTarget::channel);

} // namespace velmora::SettingsWindowSectionSupport
