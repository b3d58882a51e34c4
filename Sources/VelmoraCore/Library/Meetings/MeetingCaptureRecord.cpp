/*
 * Builds meeting records and translates between their stored strings and bytes and the typed
 * values callers use. Each list type has a ListCodec, and the record's list methods only pair that
 * codec with the matching storage for the shared read, write and update templates. A read turns
 * bytes into a JSON array and then into elements; a write goes the other way and assigns the bytes
 * last. A MeetingDecodingError thrown by a codec is logged in decode and goes no further. The
 * search text is derived from the title and five of the lists, and list setters leave it alone, so
 * callers follow their edits with rebuildSearchableText.
 */
#include "MeetingCaptureRecord.h"

#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"

#include <QLoggingCategory>

namespace velmora::VelmoraSchemaV1 {

namespace {

Q_LOGGING_CATEGORY(meetingRecordLog, "com.dantrel.MeetingCaptureRecord")

using namespace MeetingJsonSupport;

// How one list is read from and written to JSON.
template <typename Element>
struct ListCodec {
    // Used only in log messages, so it has no effect on the stored format.
    const char* typeName;
    // Rejects an element by throwing MeetingDecodingError, the one exception type that decode
    // catches. It must accept whatever write produces, or a saved list could not be read again.
    Element (*read)(const QJsonValue&);
    QJsonValue (*write)(const Element&);
};

// Wraps the member function toJson in a free function, because a pointer to a member does not fit
// the codec's write field. The return also converts the object to a QJsonValue.
template <typename Element>
QJsonValue writeObject(const Element& element) {
    return element.toJson();
}

QUuid readUuid(const QJsonValue& value) {
    // An element of another JSON type and a malformed string both end up as no id, so the single
    // check below covers the two cases.
    const std::optional<QUuid> id =
        value.isString() ? uuidFromString(value.toString()) : std::nullopt;
    if (!id) {
        throw MeetingDecodingError(QStringLiteral("an element is not a UUID string"));
    }
    return *id;
}

QJsonValue writeUuid(const QUuid& id) {
    return uuidString(id);
}

const ListCodec<MeetingAsset> assetCodec{"Array<MeetingAsset>", &MeetingAsset::fromJson,
                                         &writeObject<MeetingAsset>};
const ListCodec<MeetingTranscriptArtifact> transcriptCodec{"Array<MeetingTranscriptArtifact>",
                                                           &MeetingTranscriptArtifact::fromJson,
                                                           &writeObject<MeetingTranscriptArtifact>};
const ListCodec<MeetingSummaryArtifact> summaryCodec{"Array<MeetingSummaryArtifact>",
                                                     &MeetingSummaryArtifact::fromJson,
                                                     &writeObject<MeetingSummaryArtifact>};
// Ids are stored as bare strings in the array, not as objects, so this codec has its own pair of
// functions in place of fromJson and writeObject.
const ListCodec<QUuid> recordIDCodec{"Array<UUID>", &readUuid, &writeUuid};
const ListCodec<MeetingParticipant> participantCodec{
    "Array<MeetingParticipant>", &MeetingParticipant::fromJson, &writeObject<MeetingParticipant>};
const ListCodec<MeetingActionItem> actionItemCodec{
    "Array<MeetingActionItem>", &MeetingActionItem::fromJson, &writeObject<MeetingActionItem>};
const ListCodec<MeetingTopic> topicCodec{"Array<MeetingTopic>", &MeetingTopic::fromJson,
                                         &writeObject<MeetingTopic>};

// The stored list, or none (logged) when the bytes do not decode. Zero
// bytes are the empty list.
template <typename Element>
std::optional<QList<Element>> decode(const ListCodec<Element>& codec, const QByteArray& storage) {
    // This has to come before parsing: an empty text is not valid JSON, so parseArray would report
    // zero bytes as a failure.
    if (storage.isEmpty()) {
        return QList<Element>();
    }
    try {
        const QJsonArray array = parseArray(storage);
        QList<Element> elements;
        elements.reserve(array.size());
        // One bad element fails the whole list. With three stored assets of which the second lacks
        // its "id", the read throws at the second and none of the three is returned.
        for (const QJsonValue& element : array) {
            elements.append(codec.read(element));
        }
        return elements;
    } catch (const MeetingDecodingError& error) {
        qCCritical(meetingRecordLog).noquote()
            << QStringLiteral("Meeting data decode failed for %1: %2")
                   .arg(QLatin1String(codec.typeName), error.description());
        // No value means unreadable, as opposed to an empty list. update depends on this
        // difference to decide whether it may write.
        return std::nullopt;
    }
}

template <typename Element>
QList<Element> read(const ListCodec<Element>& codec, const QByteArray& storage) {
    // Here the difference between empty and unreadable is lost. Code that wants to change a list
    // should therefore go through update, not read the list, edit it and write it back.
    return decode(codec, storage).value_or(QList<Element>());
}

template <typename Element>
void write(const ListCodec<Element>& codec, QByteArray& storage, const QList<Element>& elements) {
    QJsonArray array;
    for (const Element& element : elements) {
        array.append(codec.write(element));
    }
    // Qt writes NaN and infinity as null, which a reader that requires a number then rejects, and
    // one rejected element makes the whole list unreadable. The check must run on the array,
    // before it becomes text.
    if (containsNonFiniteNumber(array)) {
        qCCritical(meetingRecordLog).noquote()
            << QStringLiteral("Meeting data encode failed for %1: a number is not finite")
                   .arg(QLatin1String(codec.typeName));
        // storage has not been touched yet, so the previously stored list survives a refused
        // write.
        return;
    }
    storage = compactText(array);
}

template <typename Element>
bool update(const ListCodec<Element>& codec, QByteArray& storage,
            const std::function<void(QList<Element>&)>& change) {
    // Decodes directly instead of calling read, which would pass off unreadable bytes as an empty
    // list and let the edit overwrite them.
    std::optional<QList<Element>> elements = decode(codec, storage);
    if (!elements) {
        qCCritical(meetingRecordLog).noquote()
            << QStringLiteral("Meeting data edit not applied: the stored %1 could not be read and "
                              "was left as it is")
                   .arg(QLatin1String(codec.typeName));
        return false;
    }
    // The change works on a decoded copy. If it throws, write is not reached and the stored bytes
    // stay as they were.
    change(*elements);
    write(codec, storage, *elements);
    return true;
}

} // namespace

MeetingCaptureRecord MeetingCaptureRecord::make(const QString& title, const QDateTime& createdAt,
                                                const std::optional<QDateTime>& startedAt,
                                                const std::optional<QDateTime>& endedAt,
                                                MeetingCaptureStatus status,
                                                const std::optional<QString>& failureReason,
                                                const QString& sourceConfiguration,
                                                const std::optional<QUuid>& templateId) {
    // The list storages already hold the empty list from their member initialisers, so only the
    // scalar attributes are set below.
    MeetingCaptureRecord record;
    record.id = QUuid::createUuid();
    record.title = title;
    record.createdAt = createdAt;
    record.startedAt = startedAt;
    record.endedAt = endedAt;
    // Status and template id go through their setters because the record stores both as text.
    record.setStatus(status);
    record.failureReason = failureReason;
    record.sourceConfiguration = sourceConfiguration;
    record.setTemplateId(templateId);
    // With all lists empty, this is exactly what rebuildSearchableText would produce, so no
    // rebuild is needed for a new record.
    record.searchableText = title;
    return record;
}

QByteArray MeetingCaptureRecord::emptyListStorage() {
    // Passing the size makes the copy independent of a terminating zero. The member initialisers
    // and schemaMetadata both take their default from here, which keeps the two in step.
    return QByteArray(ServiceInitialValues::MeetingCaptureRecord::emptyListEncoding.data(),
                      ServiceInitialValues::MeetingCaptureRecord::emptyListEncoding.size());
}

MeetingCaptureStatus MeetingCaptureRecord::status() const {
    // The fallback affects only the answer. A stored "Ready" does not match because of its capital
    // letter and reads as draft, while statusRawValue keeps "Ready" until setStatus replaces it.
    return meetingCaptureStatusFromRawValue(statusRawValue).value_or(MeetingCaptureStatus::draft);
}

void MeetingCaptureRecord::setStatus(MeetingCaptureStatus status) {
    statusRawValue = toRawValue(status);
}

std::optional<QUuid> MeetingCaptureRecord::templateId() const {
    // A malformed string gives the same answer as an absent one; code that must tell them apart
    // has to look at templateIdString itself.
    return templateIdString ? uuidFromString(*templateIdString) : std::nullopt;
}

void MeetingCaptureRecord::setTemplateId(const std::optional<QUuid>& templateId) {
    // Passing no id clears the stored string. An id is written in the form of uuidString, upper
    // case without braces, which uuidFromString accepts again.
    templateIdString = templateId ? std::optional(uuidString(*templateId)) : std::nullopt;
}

std::optional<MeetingTemplate> MeetingCaptureRecord::meetingTemplate() const {
    const std::optional<QUuid> id = templateId();
    // An absent or malformed id ends here without a lookup among the built-in templates.
    return id ? BuiltInMeetingTemplates::templateFor(*id) : std::nullopt;
}

bool MeetingCaptureRecord::needsReview() const {
    // Compares the optional itself, so an unknown status string counts as not ready. A ready
    // meeting whose reason is only spaces needs no review, since the trimmed text is empty.
    return meetingCaptureStatusFromRawValue(statusRawValue) == MeetingCaptureStatus::ready &&
           failureReason && !failureReason->trimmed().isEmpty();
}

QList<MeetingAsset> MeetingCaptureRecord::assets() const {
    // The result is a separate list: changing it does not change the record. Each call decodes all
    // the bytes again, so keep the result in a local when it is needed more than once.
    return read(assetCodec, assetsStorage);
}
void MeetingCaptureRecord::setAssets(const QList<MeetingAsset>& assets) {
    write(assetCodec, assetsStorage, assets);
}
bool MeetingCaptureRecord::updateAssets(const std::function<void(QList<MeetingAsset>&)>& change) {
    return update(assetCodec, assetsStorage, change);
}

QList<MeetingTranscriptArtifact> MeetingCaptureRecord::transcriptArtifacts() const {
    return read(transcriptCodec, transcriptArtifactsStorage);
}
void MeetingCaptureRecord::setTranscriptArtifacts(
    const QList<MeetingTranscriptArtifact>& artifacts) {
    write(transcriptCodec, transcriptArtifactsStorage, artifacts);
}
bool MeetingCaptureRecord::updateTranscriptArtifacts(
    const std::function<void(QList<MeetingTranscriptArtifact>&)>& change) {
    return update(transcriptCodec, transcriptArtifactsStorage, change);
}

QList<MeetingSummaryArtifact> MeetingCaptureRecord::summaryArtifacts() const {
    return read(summaryCodec, summaryArtifactsStorage);
}
void MeetingCaptureRecord::setSummaryArtifacts(const QList<MeetingSummaryArtifact>& artifacts) {
    write(summaryCodec, summaryArtifactsStorage, artifacts);
}
bool MeetingCaptureRecord::updateSummaryArtifacts(
    const std::function<void(QList<MeetingSummaryArtifact>&)>& change) {
    return update(summaryCodec, summaryArtifactsStorage, change);
}

QList<QUuid> MeetingCaptureRecord::transcriptRecordIDs() const {
    return read(recordIDCodec, transcriptRecordIDsStorage);
}
void MeetingCaptureRecord::setTranscriptRecordIDs(const QList<QUuid>& ids) {
    // The ids are stored in the given order and duplicates are kept; nothing is compared with what
    // was there before.
    write(recordIDCodec, transcriptRecordIDsStorage, ids);
}
bool MeetingCaptureRecord::updateTranscriptRecordIDs(
    const std::function<void(QList<QUuid>&)>& change) {
    return update(recordIDCodec, transcriptRecordIDsStorage, change);
}

QList<MeetingParticipant> MeetingCaptureRecord::participants() const {
    return read(participantCodec, participantsStorage);
}
void MeetingCaptureRecord::setParticipants(const QList<MeetingParticipant>& participants) {
    write(participantCodec, participantsStorage, participants);
}
bool MeetingCaptureRecord::updateParticipants(
    const std::function<void(QList<MeetingParticipant>&)>& change) {
    return update(participantCodec, participantsStorage, change);
}

QList<MeetingActionItem> MeetingCaptureRecord::actionItems() const {
    return read(actionItemCodec, actionItemsStorage);
}
void MeetingCaptureRecord::setActionItems(const QList<MeetingActionItem>& items) {
    write(actionItemCodec, actionItemsStorage, items);
}
bool MeetingCaptureRecord::updateActionItems(
    const std::function<void(QList<MeetingActionItem>&)>& change) {
    return update(actionItemCodec, actionItemsStorage, change);
}

QList<MeetingTopic> MeetingCaptureRecord::topics() const {
    return read(topicCodec, topicsStorage);
}
void MeetingCaptureRecord::setTopics(const QList<MeetingTopic>& topics) {
    write(topicCodec, topicsStorage, topics);
}
bool MeetingCaptureRecord::updateTopics(const std::function<void(QList<MeetingTopic>&)>& change) {
    return update(topicCodec, topicsStorage, change);
}

void MeetingCaptureRecord::rebuildSearchableText() {
    // Starts from the current title, so a rebuild is also needed after the title alone has
    // changed. Assets and transcript record ids add nothing to the text.
    QStringList parts{title};
    for (const MeetingTranscriptArtifact& artifact : transcriptArtifacts()) {
        parts.append(artifact.text);
    }
    for (const MeetingSummaryArtifact& summary : summaryArtifacts()) {
        parts.append(summary.summaryText);
    }
    for (const MeetingActionItem& item : actionItems()) {
        parts.append(item.text);
    }
    for (const MeetingParticipant& participant : participants()) {
        parts.append(participant.name);
    }
    for (const MeetingTopic& topic : topics()) {
        parts.append(topic.name);
    }
    // An empty entry still takes its place between separators. Title "Sync", an action item with
    // empty text and a topic "Budget" give "Sync", two spaces, then "Budget".
    searchableText = parts.join(u' ');
}

const QList<SchemaAttribute>& MeetingCaptureRecord::schemaMetadata() {
    using Type = SchemaAttributeType;
    const QVariant emptyText = QString(QLatin1String(""));
    const QVariant emptyList = emptyListStorage();
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. In each row the Boolean is true for exactly those attributes that the record
    // holds as std::optional, and the last value is the default, if there is one.
    static const QList<SchemaAttribute> attributes{
        {QStringLiteral("id"), Type::uuid, false, std::nullopt},
        {QStringLiteral("title"), Type::string, false, std::nullopt},
        {QStringLiteral("createdAt"), Type::date, false, std::nullopt},
        {QStringLiteral("startedAt"), Type::date, true, std::nullopt},
        {QStringLiteral("endedAt"), Type::date, true, std::nullopt},
        {QStringLiteral("statusRawValue"), Type::string, false, std::nullopt},
        {QStringLiteral("failureReason"), Type::string, true, std::nullopt},
        {QStringLiteral("sourceConfiguration"), Type::string, false, emptyText},
        {QStringLiteral("assetsStorage"), Type::bytes, false, emptyList},
        {QStringLiteral("transcriptArtifactsStorage"), Type::bytes, false, emptyList},
        {QStringLiteral("summaryArtifactsStorage"), Type::bytes, false, emptyList},
        {QStringLiteral("transcriptRecordIDsStorage"), Type::bytes, false, emptyList},
        {QStringLiteral("templateIdString"), Type::string, true, std::nullopt},
        {QStringLiteral("participantsStorage"), Type::bytes, false, emptyList},
        {QStringLiteral("actionItemsStorage"), Type::bytes, false, emptyList},
        {QStringLiteral("topicsStorage"), Type::bytes, false, emptyList},
        {QStringLiteral("searchableText"), Type::string, false, emptyText},
    };
    return attributes;
}

} // namespace velmora::VelmoraSchemaV1
