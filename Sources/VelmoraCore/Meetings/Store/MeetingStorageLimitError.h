#pragma once

#include "VelmoraCore/Support/PlatformError.h"

#include <QList>
#include <QUuid>

namespace velmora {

// A storage-cap pass that stopped because a meeting folder could not be
// removed. It is that removal's failure (same domain, code and description)
// and also names the meetings whose folders the pass had already removed,
// in the order of removal, so their records can stop pointing at them.
class MeetingStorageLimitError : public PlatformError {
public:
    MeetingStorageLimitError(const PlatformError& removalFailure, QList<QUuid> deletedMeetingIDs);

    const QList<QUuid>& deletedMeetingIDs() const noexcept { return deletedMeetingIDs_; }

private:
    QList<QUuid> deletedMeetingIDs_;
};

} // namespace velmora
