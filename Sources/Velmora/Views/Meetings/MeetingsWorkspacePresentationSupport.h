#pragma once

#include "Velmora/Views/Meetings/LiveCapture/MeetingLiveCaptureControlPresentation.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCapturePhase.h"

// The rules behind the meetings workspace's live-capture control card.
namespace velmora::MeetingsWorkspacePresentationSupport {

// The card's texts, badge and primary action for the session's phase and
// its start and stop flags. While starting or stopping the action is
// disabled whatever the flags say.
MeetingLiveCaptureControlPresentation liveCaptureControlPresentation(MeetingLiveCapturePhase phase,
                                                                     bool canStart, bool canStop);

} // namespace velmora::MeetingsWorkspacePresentationSupport
