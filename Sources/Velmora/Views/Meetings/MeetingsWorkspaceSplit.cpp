/*
 * Hands both parts and the list width to the adaptive row and keeps typed pointers to the same two
 * widgets; neither may be null, since the accessors dereference them.
 */
#include "MeetingsWorkspaceSplit.h"

#include "Velmora/Views/Meetings/Detail/MeetingDetailView.h"
#include "Velmora/Views/Meetings/MeetingListCard.h"

namespace velmora {

MeetingsWorkspaceSplit::MeetingsWorkspaceSplit(MeetingListCard* list, MeetingDetailView* detail,
                                               QWidget* parent)
    : MeetingsAdaptiveRow(list, detail, listWidth, parent), list_(list), detail_(detail) {
    setObjectName(QStringLiteral("meetingsWorkspaceSplit"));
}

} // namespace velmora
