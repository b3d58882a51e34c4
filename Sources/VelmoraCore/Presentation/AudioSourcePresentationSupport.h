#pragma once

#include "VelmoraCore/Audio/Sources/AudioInputSourceDevice.h"
#include "VelmoraCore/Audio/Sources/AudioSourceDiagnosticsSnapshot.h"
#include "VelmoraCore/Audio/Sources/AudioSourceHealth.h"
#include "VelmoraCore/Contracts/Audio/AudioChannelPolicy.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"

#include <QList>
#include <QString>

#include <optional>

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
// The input a source picker shows as chosen for the configuration: the one
// its source is found as (AudioSourceResolution), none when that source is
// not present now, and the default input when the configuration remembers
// no source.
std::optional<AudioInputSourceDevice>
selectedSource(const AudioSourceConfiguration& configuration,
               const QList<AudioInputSourceDevice>& presentSources);
// The meeting capture readiness text.
const QString& meetingCaptureReadyDetail();

} // namespace velmora::AudioSourcePresentationSupport
