#pragma once

#include "SettingsWindowSectionGroup.h"
#include "SettingsWindowTab.h"
#include "VelmoraCore/Configuration/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Configuration/AppProfile/AppDistributionTarget.h"

#include <QList>

// How each settings tab groups its sections.
namespace velmora::SettingsWindowSectionSupport {

// The tab's groups in the order it shows them. The audio tab's wording
// depends on whether the channel captures system audio.
QList<SettingsWindowSectionGroup>
groups(SettingsWindowTab tab, AppDistributionChannel channel = AppDistributionTarget::channel);

} // namespace velmora::SettingsWindowSectionSupport
