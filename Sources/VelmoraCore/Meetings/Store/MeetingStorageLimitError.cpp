/*
 * Copies the removal's failure into the PlatformError base and takes over the list of removed ids.
 */
#include "MeetingStorageLimitError.h"

namespace velmora {

MeetingStorageLimitError::MeetingStorageLimitError(const PlatformError& removalFailure,
                                                   QList<QUuid> deletedMeetingIDs)
    : PlatformError(removalFailure), deletedMeetingIDs_(std::move(deletedMeetingIDs)) {}

} // namespace velmora
