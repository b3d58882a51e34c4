#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"

namespace velmora::MeetingAvailability {

// Recorded meetings can be imported in every build.
inline constexpr bool fileImportSupported = true;

// Whether live meetings can be captured in a build of this channel: the
// channel must offer system-audio capture. Every supported Linux system can
// record the sound it plays, so the channel alone decides.
bool liveCaptureSupported(AppDistributionChannel channel);

} // namespace velmora::MeetingAvailability
