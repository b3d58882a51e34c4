#pragma once

#include "VelmoraCore/Library/Meetings/MeetingActionItem.h"
#include "VelmoraCore/Library/Meetings/MeetingAsset.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureStatus.h"
#include "VelmoraCore/Library/Meetings/MeetingParticipant.h"
#include "VelmoraCore/Library/Meetings/MeetingSummaryArtifact.h"
#include "VelmoraCore/Library/Meetings/MeetingTemplate.h"
#include "VelmoraCore/Library/Meetings/MeetingTopic.h"
#include "VelmoraCore/Library/Meetings/MeetingTranscriptArtifact.h"
#include "VelmoraCore/Library/Records/SchemaAttribute.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

namespace velmora::VelmoraSchemaV1 {

// One meeting, captured live or imported. Its scalar facts are plain
// attributes; its seven lists are kept as compact JSON arrays in byte
// attributes, decoded on every read and encoded on every write. A plain
// value: the library store keeps the stored copies.
struct MeetingCaptureRecord {
    QUuid id;
    QString title;
    // The meeting list's sort key.
    QDateTime createdAt;
    std::optional<QDateTime> startedAt;
    std::optional<QDateTime> endedAt;
    QString statusRawValue;
    // Why processing failed or was held back, for the user.
    std::optional<QString> failureReason;
    // Free text about the capture sources, written by the record's creator.
    QString sourceConfiguration;
    QByteArray assetsStorage = emptyListStorage();
    QByteArray transcriptArtifactsStorage = emptyListStorage();
    QByteArray summaryArtifactsStorage = emptyListStorage();
    // Ids of the library transcription records made for this meeting.
    QByteArray transcriptRecordIDsStorage = emptyListStorage();
    std::optional<QString> templateIdString;
    QByteArray participantsStorage = emptyListStorage();
    QByteArray actionItemsStorage = emptyListStorage();
    QByteArray topicsStorage = emptyListStorage();
    // What the meeting search matches.
    QString searchableText;

    // A new meeting with a random id, empty lists and its title as search
    // text. Nothing is trimmed or checked.
    static MeetingCaptureRecord
    make(const QString& title, const QDateTime& createdAt,
         const std::optional<QDateTime>& startedAt, const std::optional<QDateTime>& endedAt,
         MeetingCaptureStatus status, const std::optional<QString>& failureReason,
         const QString& sourceConfiguration, const std::optional<QUuid>& templateId);

    // draft when the stored string is none of the raw values.
    MeetingCaptureStatus status() const;
    void setStatus(MeetingCaptureStatus status);
    // Absent when the stored string is absent or not a UUID.
    std::optional<QUuid> templateId() const;
    void setTemplateId(const std::optional<QUuid>& templateId);
    // The built-in template templateId names, or none.
    std::optional<MeetingTemplate> meetingTemplate() const;
    // The meeting finished (ready) yet carries a non-blank failure reason.
    bool needsReview() const;

    // The lists. A read of a storage that holds zero bytes is the empty
    // list; one that does not decode is the empty list too, and each such
    // read logs "Meeting data decode failed for <list type>: <reason>".
    // A write stores the whole list and changes nothing else (the search
    // text included); a list holding a number JSON cannot carry (not
    // finite) is not written, and the failure is logged.
    //
    // An update reads, changes and writes the list in one step. When the
    // stored list does not decode, the change is not applied, the stored
    // bytes stay as they are, the failure is logged and the update answers
    // false, so an edit never replaces data it could not read.
    QList<MeetingAsset> assets() const;
    void setAssets(const QList<MeetingAsset>& assets);
    bool updateAssets(const std::function<void(QList<MeetingAsset>&)>& change);

    QList<MeetingTranscriptArtifact> transcriptArtifacts() const;
    void setTranscriptArtifacts(const QList<MeetingTranscriptArtifact>& artifacts);
    bool
    updateTranscriptArtifacts(const std::function<void(QList<MeetingTranscriptArtifact>&)>& change);

    QList<MeetingSummaryArtifact> summaryArtifacts() const;
    void setSummaryArtifacts(const QList<MeetingSummaryArtifact>& artifacts);
    bool updateSummaryArtifacts(const std::function<void(QList<MeetingSummaryArtifact>&)>& change);

    QList<QUuid> transcriptRecordIDs() const;
    void setTranscriptRecordIDs(const QList<QUuid>& ids);
    bool updateTranscriptRecordIDs(const std::function<void(QList<QUuid>&)>& change);

    QList<MeetingParticipant> participants() const;
    void setParticipants(const QList<MeetingParticipant>& participants);
    bool updateParticipants(const std::function<void(QList<MeetingParticipant>&)>& change);

    QList<MeetingActionItem> actionItems() const;
    void setActionItems(const QList<MeetingActionItem>& items);
    bool updateActionItems(const std::function<void(QList<MeetingActionItem>&)>& change);

    QList<MeetingTopic> topics() const;
    void setTopics(const QList<MeetingTopic>& topics);
    bool updateTopics(const std::function<void(QList<MeetingTopic>&)>& change);

    // searchableText = the title, each transcript's text, each summary's
    // text, each action item's text, each participant's name and each
    // topic's name, joined by single spaces. Lists that do not decode add
    // nothing.
    void rebuildSearchableText();

    // The seventeen attributes in declaration order, with the defaults ""
    // for sourceConfiguration and searchableText and "[]" for the lists.
    static const QList<SchemaAttribute>& schemaMetadata();
    // "[]".
    static QByteArray emptyListStorage();

    bool operator==(const MeetingCaptureRecord&) const = default;
};

} // namespace velmora::VelmoraSchemaV1

namespace velmora {
using MeetingCaptureRecord = VelmoraSchemaV1::MeetingCaptureRecord;
} // namespace velmora
