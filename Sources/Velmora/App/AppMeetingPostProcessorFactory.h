#pragma once

#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureSession.h"

#include <QPointer>

#include <memory>

namespace velmora {

class AppState;
class MeetingCaptureStore;
class ProviderHTTPTransport;
class UserDefaultsStore;

// The factory with which the live meeting capture post-processes a finished
// meeting: the given meeting store, the language models over transport, the application state's
// file transcription, the summary and entity pipelines, and the language, engine and text options
// the settings hold when the meeting is processed. Answers none once the application state is gone.
MeetingLiveCaptureSession::PostProcessorFactory makeAppMeetingPostProcessorFactory(
    QPointer<AppState> appState, std::shared_ptr<UserDefaultsStore> defaults,
    MeetingCaptureStore& meetingStore, ProviderHTTPTransport& transport);

} // namespace velmora
