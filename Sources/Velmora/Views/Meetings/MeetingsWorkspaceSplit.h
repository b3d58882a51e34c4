#pragma once

#include "Velmora/Views/Meetings/MeetingsAdaptiveRow.h"

namespace velmora {

class MeetingDetailView;
class MeetingListCard;

// The meetings list beside the selected meeting's detail: the list 320
// wide on the left from 980 points on, else the list above the detail.
class MeetingsWorkspaceSplit : public MeetingsAdaptiveRow {
    Q_OBJECT

public:
    static constexpr int listWidth = 320;

    // Takes both parts as children.
    MeetingsWorkspaceSplit(MeetingListCard* list, MeetingDetailView* detail,
                           QWidget* parent = nullptr);

    MeetingListCard& list() const { return *list_; }
    MeetingDetailView& detail() const { return *detail_; }

private:
    MeetingListCard* list_;
    MeetingDetailView* detail_;
};

} // namespace velmora
