#pragma once

#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"
#include "VelmoraCore/Permissions/PermissionsManager.h"

#include <QObject>

namespace velmora::MeetingCaptureReadinessSignals {

// Calls `refresh` on `card` whenever what a capture card shows may have
// changed: the session's phase or state, or the microphone or screen
// recording permission.
template <typename Card>
void connect(MeetingLiveCaptureSession& session, PermissionsManager& permissions, Card* card,
             void (Card::*refresh)()) {
    QObject::connect(&session, &MeetingLiveCaptureSession::phaseChanged, card, refresh);
    QObject::connect(&session, &MeetingLiveCaptureSession::stateChanged, card, refresh);
    QObject::connect(&permissions, &PermissionsManager::microphoneStatusChanged, card, refresh);
    QObject::connect(&permissions, &PermissionsManager::screenRecordingStatusChanged, card,
                     refresh);
}

} // namespace velmora::MeetingCaptureReadinessSignals
