/*
 * Stores the title, template and title focus of the next capture; each setter ignores an equal
 * value and otherwise stores before it emits, so a slot that reads the draft sees the new value.
 */
#include "MeetingLiveCaptureDraft.h"

#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"

namespace velmora {

MeetingLiveCaptureDraft::MeetingLiveCaptureDraft(QObject* parent)
    : QObject(parent), selectedTemplateID_(BuiltInMeetingTemplates::general().id) {}

void MeetingLiveCaptureDraft::setLiveMeetingTitle(const QString& title) {
    if (title == liveMeetingTitle_) {
        return;
    }
    liveMeetingTitle_ = title;
    Q_EMIT liveMeetingTitleChanged();
}

// An empty optional is a valid value and means no template; setting it twice emits once.
void MeetingLiveCaptureDraft::setSelectedTemplateID(const std::optional<QUuid>& templateID) {
    if (templateID == selectedTemplateID_) {
        return;
    }
    selectedTemplateID_ = templateID;
    Q_EMIT selectedTemplateIDChanged();
}

void MeetingLiveCaptureDraft::setLiveMeetingTitleFocused(bool focused) {
    if (focused == liveMeetingTitleFocused_) {
        return;
    }
    liveMeetingTitleFocused_ = focused;
    Q_EMIT liveMeetingTitleFocusedChanged();
}

} // namespace velmora
