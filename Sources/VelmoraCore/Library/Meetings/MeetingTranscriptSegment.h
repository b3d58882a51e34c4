#pragma once

#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace velmora {

// One timed piece of a meeting transcript. Fixed once made.
struct MeetingTranscriptSegment {
    // Seconds from the start of the source audio.
    double startTime = 0.0;
    double endTime = 0.0;
    QString text;

    // "<startTime>-<endTime>-<text>", each time in the shortest form that
    // reads back as the same double, whole numbers with ".0": a segment from
    // 1.5 to 3 s saying "hello" is "1.5-3.0-hello".
    QString id() const;

    bool operator==(const MeetingTranscriptSegment&) const = default;

    // {"startTime", "endTime", "text"}, all required. Throws
    // MeetingDecodingError.
    QJsonObject toJson() const;
    static MeetingTranscriptSegment fromJson(const QJsonValue& value);
};

} // namespace velmora
