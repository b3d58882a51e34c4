#include "MeetingActionItemEntry.h"

#include <algorithm>

namespace velmora {

QList<MeetingActionItemEntry>
MeetingActionItemEntry::gather(const QList<MeetingCaptureRecord>& meetings) {
    QList<MeetingActionItemEntry> entries;
    for (const MeetingCaptureRecord& meeting : meetings) {
        for (const MeetingActionItem& item : meeting.actionItems()) {
            entries.append({item, meeting.title});
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MeetingActionItemEntry& left, const MeetingActionItemEntry& right) {
                         return left.item.createdAt > right.item.createdAt;
                     });
    return entries;
}

} // namespace velmora
