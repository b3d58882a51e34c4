/*
 * Answers whether live capture is offered by asking the distribution channel's capability table
 * for system audio capture.
 */
#include "MeetingAvailability.h"

#include "VelmoraCore/AppProfile/AppDistributionCapability.h"

namespace velmora::MeetingAvailability {

bool liveCaptureSupported(AppDistributionChannel channel) {
    return supports(channel, AppDistributionCapability::systemAudioCapture);
}

} // namespace velmora::MeetingAvailability
