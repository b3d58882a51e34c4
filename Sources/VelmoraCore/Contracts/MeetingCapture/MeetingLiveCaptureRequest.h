#pragma once

#include "VelmoraCore/Contracts/Audio/AudioSourceConfiguration.h"

#include <QDateTime>
#include <QString>
#include <QUuid>

#include <filesystem>

namespace velmora {

// What a capture backend records: the meeting, where its two tracks go (both
// reserved in the meeting asset store beforehand) and the source chosen for
// each side.
struct MeetingLiveCaptureRequest {
    QUuid meetingID;
    // The meeting's title, already normalised by the session.
    QString title;
    std::filesystem::path microphoneAssetURL;
    std::filesystem::path systemAudioAssetURL;
    QDateTime startedAt;
    AudioSourceConfiguration microphoneConfiguration;
    AudioSourceConfiguration systemAudioConfiguration;

    bool operator==(const MeetingLiveCaptureRequest&) const = default;
};

} // namespace velmora
