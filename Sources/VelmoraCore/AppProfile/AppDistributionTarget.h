#pragma once

#include "VelmoraCore/AppProfile/AppDistributionCapability.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"

#include <QString>

#include <optional>

// The distribution channel of this build, fixed when the program is built.
namespace velmora::AppDistributionTarget {

inline constexpr AppDistributionChannel channel = AppDistributionChannel::direct;

// The channel's raw value.
QString channelName();

bool supports(AppDistributionCapability capability);
std::optional<QString> unavailableMessage(AppDistributionCapability capability);

bool supportsAutoPaste();
bool supportsPerAppRules();
bool supportsAgentMode();
bool supportsCGEventTap();

} // namespace velmora::AppDistributionTarget
