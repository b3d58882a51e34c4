/*
 * Turns one meeting into participants, action items and topics, asking a language model when it
 * can and applying keyword rules otherwise. extract reads the transcript and the latest summary
 * before it awaits anything, so both routes to the rule-based result use the same inputs. The
 * model's reply goes through parseAIResponse, whose listOf helper checks each list before
 * converting its elements. A thrown failure leads to the rules, while a reply that merely fails to
 * parse comes back as an empty result.
 */
#include "MeetingEntityExtractionPipeline.h"

#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityExtractionError.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityHeuristics.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationPipeline.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <exception>
#include <functional>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(entityLog, "com.dantrel.MeetingEntityExtraction")

// The summary the heuristics read: the meeting's latest.
struct SummaryDraft {
    QString summaryText;
    QStringList actionItems;
};

// Takes the last summary in stored order as the latest. The empty check comes first because
// QList::last() requires a non-empty list.
std::optional<SummaryDraft> latestSummaryDraft(const MeetingCaptureRecord& meeting) {
    const QList<MeetingSummaryArtifact> summaries = meeting.summaryArtifacts();
    if (summaries.isEmpty()) {
        return std::nullopt;
    }
    return SummaryDraft{summaries.last().summaryText, summaries.last().actionItems};
}

// Participants come from the separate artifacts, since their source labels are needed. A missing
// draft must reach the topic rules as none, not as an empty string, because an empty summary text
// would still replace the transcript there.
MeetingEntityExtractionResult heuristicResult(const QList<MeetingTranscriptArtifact>& artifacts,
                                              const QString& transcript,
                                              const std::optional<SummaryDraft>& draft,
                                              const QUuid& meetingID) {
    using namespace MeetingEntityHeuristics;
    return MeetingEntityExtractionResult{
        .participants = extractParticipantsHeuristic(artifacts),
        .actionItems = extractActionItemsHeuristic(
            transcript, draft ? draft->actionItems : QStringList(), meetingID),
        .topics = extractTopicsHeuristic(transcript,
                                         draft ? std::optional(draft->summaryText) : std::nullopt),
    };
}

// The non-empty string at key, or none.
std::optional<QString> nonEmptyString(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    if (!value.isString() || value.toString().isEmpty()) {
        return std::nullopt;
    }
    return value.toString();
}

// Unlike nonEmptyString it keeps an empty string, so "assignee": "" gives a present but empty
// name, while null, a number or a missing member gives none.
std::optional<QString> optionalString(const QJsonObject& object, QStringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// The values made from the objects of the array at key, skipping those make
// refuses; empty when the member is not an array of objects.
template <typename T>
QList<T> listOf(const QJsonObject& object, QStringView key,
                const std::function<std::optional<T>(const QJsonObject&)>& make) {
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return {};
    }
    const QJsonArray array = value.toArray();
    // The whole array is checked before anything is made, so one stray element drops the list:
    // [{"name":"Budget"}, 3] gives nothing, while [{"name":"Budget"}, {"name":""}] gives one
    // topic, because make refuses only the second element.
    for (const QJsonValue element : array) {
        if (!element.isObject()) {
            return {};
        }
    }
    QList<T> items;
    for (const QJsonValue element : array) {
        if (std::optional<T> item = make(element.toObject())) {
            items.append(std::move(*item));
        }
    }
    return items;
}

// Compares the whole name, ignoring case: "You" and "ME" match, "You and Tovin" does not.
bool namesTheUser(const QString& name) {
    const QString lowered = UnicodeTextSupport::lowercased(name);
    return lowered == u"you" || lowered == u"me";
}

} // namespace

// The field names spelled out here are the ones parseAIResponse looks up, so a name changed in one
// place must change in the other. A list sent under another name would be read as missing and come
// back empty without an error.
const QString MeetingEntityExtractionPipeline::systemPrompt = QStringLiteral(
    "You are a meeting intelligence assistant. Extract structured entities from the meeting "
    "transcript.\n"
    "\n"
    "Return your response as a JSON object with exactly these fields:\n"
    "{\n"
    "  \"participants\": [\n"
    "    {\"name\": \"Full Name\", \"role\": \"Their role if mentioned\"}\n"
    "  ],\n"
    "  \"actionItems\": [\n"
    "    {\"text\": \"What needs to be done\", \"assignee\": \"Who should do it or null\", "
    "\"deadline\": \"When it's due or null\"}\n"
    "  ],\n"
    "  \"topics\": [\n"
    "    {\"name\": \"Topic discussed\"}\n"
    "  ]\n"
    "}\n"
    "\n"
    "Rules:\n"
    "- Extract ALL named participants mentioned in the transcript\n"
    "- For action items, include only concrete commitments or tasks, not general discussion\n"
    "- Include assignee names when mentioned (e.g., \"Tovin will...\" \u2192 assignee: "
    "\"Tovin\")\n"
    "- Include deadlines in natural language (e.g., \"by Friday\", \"next sprint\", \"end of "
    "month\")\n"
    "- Topics should be distinct subjects discussed, not generic labels\n"
    "- Return ONLY the JSON object, no other text");

MeetingEntityExtractionPipeline::MeetingEntityExtractionPipeline(
    CloudProviderConsent consent, std::shared_ptr<const MeetingLanguageModelClient> client)
    : consent_(std::move(consent)), client_(std::move(client)) {}

QCoro::Task<MeetingEntityExtractionResult> MeetingEntityExtractionPipeline::extract(
    MeetingCaptureRecord meeting,
    std::optional<MeetingSummarizationConfiguration> configuration) const {
    const QList<MeetingTranscriptArtifact> artifacts = meeting.transcriptArtifacts();
    const QString transcript =
        MeetingSummarizationPipeline::cleanTranscript(MeetingTranscriptAssembler::merge(artifacts));
    const std::optional<SummaryDraft> draft = latestSummaryDraft(meeting);
    if (!configuration || !configuration->provider || !configuration->apiKey) {
        co_return heuristicResult(artifacts, transcript, draft, meeting.id);
    }
    QString failure;
    try {
        // Thrown rather than returned, so that an empty key shares the handler below with a failed
        // request and no request is built from it.
        if (configuration->apiKey->isEmpty()) {
            throw MeetingEntityExtractionError::noProvider();
        }
        // Provider and key can be dereferenced because the test above has already returned when
        // either is absent. The low temperature makes the answers vary less between runs.
        MeetingLanguageModelRequest request{
            .provider = *configuration->provider,
            .model = configuration->model,
            .apiKey = *configuration->apiKey,
            .systemPrompt = systemPrompt,
            .transcript = transcript,
            .temperature = 0.1,
        };
        QCoro::Task<QString> exchange = client_->reply(std::move(request), consent_);
        const QString reply = co_await std::move(exchange);
        co_return parseAIResponse(reply, meeting.id);
    } catch (const std::exception& error) {
        failure =
            MeetingLanguageModelClient::failureDescription<MeetingEntityExtractionError>(error);
    }
    // noquote() is needed because Qt's debug stream puts quotation marks round a QString, which
    // would enclose the entire message.
    qCCritical(entityLog).noquote()
        << QStringLiteral("AI entity extraction failed, falling back to heuristic: ") + failure;
    co_return heuristicResult(artifacts, transcript, draft, meeting.id);
}

MeetingEntityExtractionResult
MeetingEntityExtractionPipeline::parseAIResponse(const QString& reply, const QUuid& meetingID) {
    const QJsonDocument document =
        QJsonDocument::fromJson(MeetingLanguageModelClient::extractJSON(reply).toUtf8());
    // Text that is not valid JSON yields a null document, so this one test covers broken replies
    // and a valid top-level array alike.
    if (!document.isObject()) {
        qCCritical(entityLog) << "Failed to parse AI entity extraction response";
        // Returned, not thrown, so extract hands this empty result on instead of turning to the
        // rules.
        return {};
    }
    const QJsonObject object = document.object();
    // Read once, so that all action items of one reply carry the same creation time.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    return MeetingEntityExtractionResult{
        .participants = listOf<MeetingParticipant>(
            object, u"participants",
            [](const QJsonObject& element) -> std::optional<MeetingParticipant> {
                const std::optional<QString> name = nonEmptyString(element, u"name");
                if (!name) {
                    return std::nullopt;
                }
                return MeetingParticipant::make(QUuid::createUuid(), *name,
                                                optionalString(element, u"role"),
                                                namesTheUser(*name));
            }),
        .actionItems = listOf<MeetingActionItem>(
            object, u"actionItems",
            [&](const QJsonObject& element) -> std::optional<MeetingActionItem> {
                // A task without text is refused, but an absent assignee or deadline only leaves
                // that field unset.
                const std::optional<QString> text = nonEmptyString(element, u"text");
                if (!text) {
                    return std::nullopt;
                }
                return MeetingActionItem{
                    .id = QUuid::createUuid(),
                    .text = *text,
                    .assigneeName = optionalString(element, u"assignee"),
                    .deadline = optionalString(element, u"deadline"),
                    .status = ActionItemStatus::open,
                    .sourceMeetingID = meetingID,
                    .createdAt = now,
                };
            }),
        .topics =
            listOf<MeetingTopic>(object, u"topics",
                                 [](const QJsonObject& element) -> std::optional<MeetingTopic> {
                                     const std::optional<QString> name =
                                         nonEmptyString(element, u"name");
                                     if (!name) {
                                         return std::nullopt;
                                     }
                                     return MeetingTopic::make(QUuid::createUuid(), *name);
                                 }),
    };
}

} // namespace velmora
