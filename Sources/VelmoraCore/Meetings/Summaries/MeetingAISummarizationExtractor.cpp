/*
 * Turns a transcript into a summary draft, through a language model when a provider and key are
 * configured and through keyword rules otherwise. extract sends the prompt from buildSystemPrompt
 * with the transcript through client_ and gives the reply to parseResponse. A missing
 * configuration or a standard exception on the way leads to heuristicFallback, so the caller still
 * gets a draft. A reply that arrives but holds no JSON object does not take that route: its text
 * becomes the summary.
 */
#include "MeetingAISummarizationExtractor.h"

#include "VelmoraCore/Meetings/MeetingTextRules.h"
#include "VelmoraCore/Meetings/Summaries/MeetingAISummarizationError.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <exception>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(summarizationLog, "com.dantrel.MeetingAISummarization")

const QString basePrompt = QStringLiteral(
    "You are a meeting intelligence assistant. Analyze the meeting transcript and extract "
    "structured information.\n"
    "\n"
    "Return your response as a JSON object with exactly these fields:\n"
    "{\n"
    "  \"summary\": \"A 2-3 sentence overview of what was discussed\",\n"
    "  \"actionItems\": [\"Action item 1 with assignee if mentioned\", \"Action item 2\"],\n"
    "  \"decisions\": [\"Decision that was made\"],\n"
    "  \"risks\": [\"Risk or concern raised\"],\n"
    "  \"openQuestions\": [\"Unresolved question\"]\n"
    "}\n"
    "\n"
    "Rules:\n"
    "- Be concise and specific\n"
    "- Include assignee names in action items when mentioned\n"
    "- Only include items that were actually discussed \u2014 do not invent\n"
    "- If a category has no items, use an empty array\n"
    "- Return ONLY the JSON object, no other text");

// The array of strings at key; empty when it is missing, not an array or
// holds anything but strings.
QStringList stringList(const QJsonObject& object, const QString& key) {
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return {};
    }
    QStringList items;
    for (const QJsonValue item : value.toArray()) {
        // One wrong element discards the whole list: ["Send notes", 3] gives an empty list, not
        // "Send notes" alone.
        if (!item.isString()) {
            return {};
        }
        items.append(item.toString());
    }
    return items;
}

} // namespace

MeetingAISummarizationExtractor::MeetingAISummarizationExtractor(
    std::shared_ptr<const MeetingLanguageModelClient> client)
    : client_(std::move(client)) {}

QCoro::Task<MeetingSummaryDraft> MeetingAISummarizationExtractor::extract(
    QString transcript, std::optional<MeetingSummarizationConfiguration> configuration,
    std::optional<QString> templateHints, CloudProviderConsent consent) const {
    // The order matters: configuration is tested before its members are read, and apiKey before
    // its content. An empty key counts as none, and no request is made.
    if (!configuration || !configuration->provider || !configuration->apiKey ||
        configuration->apiKey->isEmpty()) {
        qCInfo(summarizationLog) << "No AI provider configured, using heuristic extraction";
        co_return heuristicFallback(transcript);
    }
    // The transcript is copied into the request, not moved, because heuristicFallback still needs
    // it if the exchange fails.
    MeetingLanguageModelRequest request{
        .provider = *configuration->provider,
        .model = configuration->model,
        .apiKey = *configuration->apiKey,
        .systemPrompt = buildSystemPrompt(templateHints),
        .transcript = transcript,
        .temperature = 0.2,
    };
    // Carries the description out of the handler. The code after the try block runs only on
    // failure, since a successful exchange returns from within it.
    QString failure;
    try {
        QCoro::Task<QString> exchange = client_->reply(std::move(request), std::move(consent));
        // An exception thrown inside the exchange surfaces at this co_await, so it has to stay
        // within the try block.
        const QString reply = co_await std::move(exchange);
        co_return parseResponse(reply);
    } catch (const std::exception& error) {
        failure =
            MeetingLanguageModelClient::failureDescription<MeetingAISummarizationError>(error);
    }
    qCCritical(summarizationLog).noquote()
        << QStringLiteral("AI summarization failed, falling back to heuristic: ") + failure;
    co_return heuristicFallback(transcript);
}

QString
MeetingAISummarizationExtractor::buildSystemPrompt(const std::optional<QString>& templateHints) {
    // Empty hints count as none, which avoids a context heading with nothing after it. Otherwise
    // they go last: "Weekly sync" makes the prompt end in "Meeting type context: Weekly sync".
    if (!templateHints || templateHints->isEmpty()) {
        return basePrompt;
    }
    return basePrompt + QStringLiteral("\n\nMeeting type context: ") + *templateHints;
}

MeetingSummaryDraft MeetingAISummarizationExtractor::parseResponse(const QString& reply) {
    const QJsonDocument document =
        QJsonDocument::fromJson(MeetingLanguageModelClient::extractJSON(reply).toUtf8());
    // Text that does not parse gives a null document, which fails this test, as does valid JSON
    // with an array at the top.
    if (!document.isObject()) {
        qCCritical(summarizationLog)
            << "Failed to parse AI response as JSON, using as plain summary";
        // Uses the full reply, not the part extractJSON picked out; the four lists stay empty.
        return MeetingSummaryDraft{.summary = reply.trimmed()};
    }
    const QJsonObject object = document.object();
    // Each field is read on its own, so a missing or mistyped one comes out empty without
    // affecting the others.
    return MeetingSummaryDraft{
        .summary = object.value(u"summary").toString(),
        .actionItems = stringList(object, QStringLiteral("actionItems")),
        .decisions = stringList(object, QStringLiteral("decisions")),
        .risks = stringList(object, QStringLiteral("risks")),
        .openQuestions = stringList(object, QStringLiteral("openQuestions")),
    };
}

// Sorts the lines by keyword, with independent tests, so one line can enter several lists: "We
// need to fix the issue, agreed?" becomes an open question, an action item, a decision and a risk.
MeetingSummaryDraft MeetingAISummarizationExtractor::heuristicFallback(const QString& transcript) {
    const QStringList lines = MeetingTextRules::lines(transcript);
    MeetingSummaryDraft draft;
    draft.summary = MeetingTextRules::openingSummary(lines);
    for (const QString& line : lines) {
        // The keywords are in lower case and are matched against this copy; the lists receive the
        // line as it was written.
        const QString lowered = UnicodeTextSupport::lowercased(line);
        if (line.contains(u'?')) {
            draft.openQuestions.append(line);
        }
        if (MeetingTextRules::containsAny(lowered,
                                          {u"need to", u"follow up", u"action", u"next step"})) {
            draft.actionItems.append(line);
        }
        if (MeetingTextRules::containsAny(lowered,
                                          {u"decided", u"agreed", u"approved", u"we will"})) {
            draft.decisions.append(line);
        }
        if (MeetingTextRules::containsAny(lowered, {u"risk", u"concern", u"blocked", u"issue"})) {
            draft.risks.append(line);
        }
    }
    // Goes through pointers so that the draft's own lists are changed, not copies. Repeated lines
    // are dropped within one list, keeping the first, while the same line may remain in another
    // list.
    for (QStringList* list :
         {&draft.actionItems, &draft.decisions, &draft.risks, &draft.openQuestions}) {
        list->removeDuplicates();
    }
    return draft;
}

} // namespace velmora
