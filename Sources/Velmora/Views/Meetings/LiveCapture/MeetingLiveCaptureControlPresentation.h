#pragma once

#include "Velmora/Views/Meetings/MeetingsWorkspaceTone.h"

#include <QString>

namespace velmora {

// What the live-capture control card shows for one capture phase.
struct MeetingLiveCaptureControlPresentation {
    QString detail;
    QString badgeTitle;
    MeetingsWorkspaceTone badgeTone = MeetingsWorkspaceTone::processing;
    QString primaryActionTitle;
    bool primaryActionEnabled = false;

    bool operator==(const MeetingLiveCaptureControlPresentation&) const = default;
};

} // namespace velmora
