#pragma once

#include "VelmoraCore/Library/Meetings/MeetingAsset.h"

#include <QDateTime>
#include <QList>
#include <QUuid>

#include <filesystem>

namespace velmora {

// A meeting asset folder that no meeting record names, as found on disk.
struct OrphanedMeetingRecoveryCandidate {
    // Parsed from the folder's name.
    QUuid meetingID{};
    std::filesystem::path directoryURL{};
    // The folder's creation date, else its modification date, else the
    // earliest file time.
    QDateTime createdAt{};
    // The earliest file time.
    QDateTime startedAt{};
    // The latest file time.
    QDateTime endedAt{};
    // One per audio file: microphone files first, then system audio,
    // imported files and mixed outputs, each group oldest first.
    QList<MeetingAsset> assets{};
    qint64 totalSizeBytes = 0;

    bool operator==(const OrphanedMeetingRecoveryCandidate&) const = default;
};

} // namespace velmora
