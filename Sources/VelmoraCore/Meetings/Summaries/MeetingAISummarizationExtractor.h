#pragma once

#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelClient.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationConfiguration.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummaryDraft.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velmora {

// Turns a meeting's cleaned transcript into a summary draft: a language
// model's JSON answer when a provider with a key is configured and the
// provider is acknowledged for cloud text, else (and whenever the request or
// its reply fails) a keyword heuristic over the transcript's lines. Logs under
// "com.dantrel.MeetingAISummarization"; never logs a key, a transcript or a
// reply. Must outlive the tasks it returns. Main thread only.
class MeetingAISummarizationExtractor {
public:
    explicit MeetingAISummarizationExtractor(
        std::shared_ptr<const MeetingLanguageModelClient> client);

    // The draft; never fails. Without a configuration, a provider or a
    // non-empty key it logs "No AI provider configured, using heuristic
    // extraction" and answers heuristicFallback. A failure of the consent
    // check, the request or the reply is logged as "AI summarization failed,
    // falling back to heuristic: <description>" and answered the same way.
    QCoro::Task<MeetingSummaryDraft>
    extract(QString transcript, std::optional<MeetingSummarizationConfiguration> configuration,
            std::optional<QString> templateHints, CloudProviderConsent consent) const;

    // The instruction for the model; non-empty hints are appended after
    // "\n\nMeeting type context: " as they are.
    static QString buildSystemPrompt(const std::optional<QString>& templateHints);

    // The draft in the model's reply (code fences removed): "summary" and
    // the four lists where they have the right type (one item that is not a
    // string empties its list). A reply that is no JSON object is logged as
    // "Failed to parse AI response as JSON, using as plain summary" and gives
    // the whole reply, trimmed, as the summary and empty lists.
    static MeetingSummaryDraft parseResponse(const QString& reply);

    // The keyword draft: the first two lines joined by a space as the
    // summary ("Meeting transcript captured." when there are none), and the
    // lines, as written, that hold a question mark (open questions), "need
    // to", "follow up", "action" or "next step" (action items), "decided",
    // "agreed", "approved" or "we will" (decisions), "risk", "concern",
    // "blocked" or "issue" (risks), matched in lower case; each list without
    // repeats, in transcript order.
    static MeetingSummaryDraft heuristicFallback(const QString& transcript);

private:
    std::shared_ptr<const MeetingLanguageModelClient> client_;
};

} // namespace velmora
