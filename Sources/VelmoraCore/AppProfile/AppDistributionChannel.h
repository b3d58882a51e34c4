#pragma once

#include "VelmoraCore/AppProfile/AppDistributionCapability.h"

#include <QString>

#include <array>
#include <optional>
#include <set>

namespace velmora {

// The way a build reaches its users; each channel offers a fixed set of
// capabilities.
enum class AppDistributionChannel {
    direct,
    appStore,
};

inline constexpr std::array allAppDistributionChannels{
    AppDistributionChannel::direct,
    AppDistributionChannel::appStore,
};

QString toRawValue(AppDistributionChannel channel);
std::optional<AppDistributionChannel> appDistributionChannelFromRawValue(const QString& rawValue);

// The lower-case channel name reported to analytics: "direct" or "appstore".
QString analyticsName(AppDistributionChannel channel);

std::set<AppDistributionCapability> supportedCapabilities(AppDistributionChannel channel);
bool supports(AppDistributionChannel channel, AppDistributionCapability capability);
// The text that explains a missing capability; none when the channel has it.
std::optional<QString> unavailableMessage(AppDistributionChannel channel,
                                          AppDistributionCapability capability);

bool supportsAutoPaste(AppDistributionChannel channel);
bool supportsPerAppRules(AppDistributionChannel channel);
bool supportsAgentMode(AppDistributionChannel channel);
bool supportsCGEventTap(AppDistributionChannel channel);

} // namespace velmora
