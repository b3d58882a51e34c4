#pragma once

#include <functional>

class QWidget;

namespace velmora {

class MeetingCaptureStore;

// The cards the meetings workspace places around live capture: the
// preparation card, the control card and the action items of all meetings.
// Each is made here and nowhere else, so the workspace does not depend on
// how they are built.
namespace MeetingsLiveCaptureCards {

struct Actions {
    // Starts or stops a live capture, as the session's phase allows.
    std::function<void()> triggerLiveCapture;
    // Starts the 30-second test capture from idle.
    std::function<void()> triggerTestCapture;
};

QWidget* makePreparationCard(const Actions& actions, QWidget* parent);
QWidget* makeControlCard(const Actions& actions, QWidget* parent);
QWidget* makeActionItems(MeetingCaptureStore& store, QWidget* parent);

} // namespace MeetingsLiveCaptureCards

} // namespace velmora
