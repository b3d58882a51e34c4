/*
 * Answers the channel questions for this build by passing the compile-time channel constant to the
 * general functions. The channel is direct, so autoPaste, for instance, is supported and has no
 * unavailable message, while appleSignIn has one.
 */
#include "AppDistributionTarget.h"

namespace velmora::AppDistributionTarget {

QString channelName() {
    return toRawValue(channel);
}

bool supports(AppDistributionCapability capability) {
    return velmora::supports(channel, capability);
}

std::optional<QString> unavailableMessage(AppDistributionCapability capability) {
    return velmora::unavailableMessage(channel, capability);
}

bool supportsAutoPaste() {
    return velmora::supportsAutoPaste(channel);
}

bool supportsPerAppRules() {
    return velmora::supportsPerAppRules(channel);
}

bool supportsAgentMode() {
    return velmora::supportsAgentMode(channel);
}

bool supportsCGEventTap() {
    return velmora::supportsCGEventTap(channel);
}

} // namespace velmora::AppDistributionTarget
