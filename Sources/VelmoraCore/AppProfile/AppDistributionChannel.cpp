/*
 * Decides which capabilities each distribution channel offers and what to tell the user about a
 * missing one. supports is the single source of the decision: the capability set, the unavailable
 * message and the supportsX shortcuts all go through it. The direct channel is defined by what it
 * excludes, the App Store channel by what it lists.
 */
#include "AppDistributionChannel.h"

#include "VelmoraCore/Support/RawValueSupport.h"

#include <algorithm>

namespace velmora {

namespace {

using enum AppDistributionCapability;

// A new capability stays off in the App Store channel until it is added here, whereas the direct
// channel offers it without any change.
constexpr std::array appStoreCapabilities{
    basicDictation, localTranscription, meetingImport, historyExport,
    autoPaste,      perAppRules,        watchFolder,   appleSignIn,
};

bool appStoreOffers(AppDistributionCapability capability) {
    return std::ranges::find(appStoreCapabilities, capability) != appStoreCapabilities.end();
}

// Called only after supports has said no. The texts name the other channel without checking, which
// holds because URL automation is missing only from the App Store and Apple sign-in only from
// direct.
QString messageForMissing(AppDistributionCapability capability) {
    switch (capability) {
    case liveMeetingMicCapture:
        return QStringLiteral("Live microphone meeting capture is not available in this build.");
    case urlAutomation:
        return QStringLiteral("URL automation is available in Dantrel Direct.");
    case appleSignIn:
        return QStringLiteral("Sign in with Apple is available in the App Store build.");
    // Takes the remaining capabilities; agentMode in the App Store channel, for example, gets this
    // general text.
    default:
        return QStringLiteral("Not available in this version.");
    }
}

} // namespace

QString toRawValue(AppDistributionChannel channel) {
    switch (channel) {
    case AppDistributionChannel::direct:
        return QStringLiteral("direct");
    case AppDistributionChannel::appStore:
        return QStringLiteral("appStore");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<AppDistributionChannel> appDistributionChannelFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allAppDistributionChannels, rawValue);
}

// Derived from the raw value, so renaming a channel there also changes the name that analytics
// sees.
QString analyticsName(AppDistributionChannel channel) {
    return toRawValue(channel).toLower();
}

bool supports(AppDistributionChannel channel, AppDistributionCapability capability) {
    switch (channel) {
    case AppDistributionChannel::direct:
        // Everything but Apple sign-in: 15 of the 16 capabilities.
        return capability != appleSignIn;
    case AppDistributionChannel::appStore:
        return appStoreOffers(capability);
    }
    Q_UNREACHABLE();
    return false;
}

// Asks supports about each listed capability, which gives 15 entries for direct and 8 for the App
// Store.
std::set<AppDistributionCapability> supportedCapabilities(AppDistributionChannel channel) {
    std::set<AppDistributionCapability> capabilities;
    for (const auto capability : allAppDistributionCapabilities) {
        if (supports(channel, capability)) {
            capabilities.insert(capability);
        }
    }
    return capabilities;
}

std::optional<QString> unavailableMessage(AppDistributionChannel channel,
                                          AppDistributionCapability capability) {
    if (supports(channel, capability)) {
        return std::nullopt;
    }
    return messageForMissing(capability);
}

bool supportsAutoPaste(AppDistributionChannel channel) {
    return supports(channel, autoPaste);
}

bool supportsPerAppRules(AppDistributionChannel channel) {
    return supports(channel, perAppRules);
}

bool supportsAgentMode(AppDistributionChannel channel) {
    return supports(channel, agentMode);
}

// True for direct and false for the App Store, whose list has no globalHotkeyEventTap.
bool supportsCGEventTap(AppDistributionChannel channel) {
    return supports(channel, globalHotkeyEventTap);
}

} // namespace velmora
