#pragma once

#include "VelmoraCore/Engines/Import/TranscriptionImportAudioDiagnostics.h"
#include "VelmoraCore/Engines/Quality/TranscriptionQualityReport.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessRecommendation.h"
#include "VelmoraCore/Library/Meetings/MeetingDecodingError.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptSegment.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptSourceRole.h"

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>

namespace velmora {

// The transcript of one audio source of a meeting (the microphone, the other
// participants' system audio, or an imported recording).
struct MeetingTranscriptArtifact {
    QUuid id;
    // May be empty.
    QString sourceLabel;
    MeetingTranscriptSourceRole sourceRole = MeetingTranscriptSourceRole::unknown;
    // Takes precedence over the other labels.
    std::optional<QString> speakerLabel;
    // After clean-up, as shown.
    QString text;
    // Before clean-up, where one was stored.
    std::optional<QString> rawText;
    std::optional<QString> language;
    // The library record saved for this transcript, if any.
    std::optional<QUuid> transcriptRecordID;
    TranscriptionQualityReport qualityReport;
    QList<TranscriptionReprocessRecommendation> reprocessRecommendations;
    // The audio inspection of an imported source.
    std::optional<TranscriptionImportAudioDiagnostics> importDiagnostics;
    QList<MeetingTranscriptSegment> segments;
    std::optional<TranscriptionReprocessProfile> appliedReprocessProfile;
    QDateTime createdAt;

    bool operator==(const MeetingTranscriptArtifact&) const = default;

    // The trimmed speaker label when it is not blank, else the trimmed
    // source label when that is not blank, else the role's default label.
    QString displayLabel() const;

    // Keys named after the fields; the six optional ones are left out when
    // absent, the two lists are always written.
    QJsonObject toJson() const;
    // Only "text" is required (null counts as missing). A missing "id" reads
    // as a new random UUID, "sourceLabel" as "", "sourceRole" as unknown,
    // "qualityReport" as the good report, the lists as empty and
    // "createdAt" as the current time. A present value of the wrong type, an
    // unknown role or a nested value that does not read throws
    // MeetingDecodingError.
    static MeetingTranscriptArtifact fromJson(const QJsonValue& value);
};

} // namespace velmora
