#pragma once

#include "VelmoraCore/Presentation/RecordingDisplay/RecordingDisplayPreferenceUpdate.h"

namespace velmora::RecordingDisplayPreferenceUpdatePolicy {

// Called when the show-display setting or the display style changes.
RecordingDisplayPreferenceUpdate action(bool isDisplayVisible, bool nextShowDisplay,
                                        bool styleChanged, bool nextStateIsIdle,
                                        bool nextStateIsComplete);

} // namespace velmora::RecordingDisplayPreferenceUpdatePolicy
