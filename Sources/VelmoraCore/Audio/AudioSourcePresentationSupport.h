#pragma once

#include "AudioChannelPolicy.h"
#include "AudioSourceConfiguration.h"
#include "AudioSourceDiagnosticsSnapshot.h"
#include "AudioSourceHealth.h"

#include <QString>

// The words the views use for an input source, its test result and its
// channel rule.
namespace velmora::AudioSourcePresentationSupport {

// One line on the source's state, following the first active channel.
QString primaryStatus(const AudioSourceDiagnosticsSnapshot& snapshot);
// What the state means and what to do about it, following the chosen
// channel when the rule names one.
QString detail(const AudioSourceDiagnosticsSnapshot& snapshot);
QString healthLabel(const AudioSourceHealth& health);
QString channelPolicyLabel(const AudioChannelPolicy& policy);
// The source's display name, or "System Default".
QString sourceLabel(const AudioSourceConfiguration& configuration);
// The meeting capture readiness text.
const QString& meetingCaptureReadyDetail();

} // namespace velmora::AudioSourcePresentationSupport
