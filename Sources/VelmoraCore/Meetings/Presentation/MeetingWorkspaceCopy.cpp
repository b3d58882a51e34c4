/*
 * Chooses the meetings workspace's wording from the distribution channel and from what the caller
 * reports about live capture. Where a text depends on both, the channel is asked first, so a
 * channel without system audio gives the same result whatever the computer supports. Nothing is
 * stored between calls.
 */
#include "MeetingWorkspaceCopy.h"

#include "VelmoraCore/AppProfile/AppDistributionCapability.h"

namespace velmora::MeetingWorkspaceCopy {
namespace {

// Both texts that take a channel go through this one test, so the title and the detail cannot
// disagree about whether live capture is offered.
bool offersSystemAudio(AppDistributionChannel channel) {
    return supports(channel, AppDistributionCapability::systemAudioCapture);
}

} // namespace

QString availabilityTitle(bool isLiveCaptureSupportedOnCurrentMac, AppDistributionChannel channel) {
    if (!offersSystemAudio(channel)) {
        return QStringLiteral("Import ready");
    }
    return isLiveCaptureSupportedOnCurrentMac ? QStringLiteral("Live capture on this computer")
                                              : QStringLiteral("Live capture not in this build");
}

// Readiness alone decides here; the channel is not consulted.
QString preparationBadgeTitle(bool isLiveCaptureReady) {
    return isLiveCaptureReady ? QStringLiteral("Live capture ready")
                              : QStringLiteral("Import anytime");
}

std::optional<QString> liveCaptureCapabilityDetail(bool isSupportedOnCurrentMac,
                                                   AppDistributionChannel channel) {
    if (!offersSystemAudio(channel)) {
        return std::nullopt;
    }
    if (isSupportedOnCurrentMac) {
        return QStringLiteral(
            "Capture live meetings with separate microphone and app/system audio. Start with a "
            "test capture and local transcript proof in under 2 minutes before trusting a real "
            "meeting.");
    }
    return QStringLiteral("Live capture of separate microphone and app/system audio sources is "
                          "not part of this build.");
}

} // namespace velmora::MeetingWorkspaceCopy
