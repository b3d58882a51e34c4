#pragma once

#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityExtractionResult.h"
#include "VelmoraCore/Meetings/Summaries/MeetingLanguageModelClient.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationConfiguration.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"

#include <QString>
#include <QUuid>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace velmora {

// Finds the participants, action items and topics of a stored meeting: a
// language model's JSON answer when a provider with a key is configured and
// the provider is acknowledged for cloud text, else (and whenever the request
// fails) MeetingEntityHeuristics over the meeting's transcripts and latest
// summary. Logs under "com.dantrel.MeetingEntityExtraction"; never logs a
// key, a transcript or a reply. Never writes to the meeting. Must outlive
// the tasks it returns. Main thread only.
class MeetingEntityExtractionPipeline {
public:
    MeetingEntityExtractionPipeline(CloudProviderConsent consent,
                                    std::shared_ptr<const MeetingLanguageModelClient> client);

    const CloudProviderConsent& consent() const { return consent_; }

    // The entities; never fails. Without a configuration, a provider or a
    // key the heuristic result, silently. An empty key, a missing consent
    // and a failed request or reply are logged as "AI entity extraction
    // failed, falling back to heuristic: <description>" and answered with
    // the heuristic result. A model answer that is no JSON object gives an
    // empty result.
    QCoro::Task<MeetingEntityExtractionResult>
    extract(MeetingCaptureRecord meeting,
            std::optional<MeetingSummarizationConfiguration> configuration) const;

    // The instruction for the model.
    static const QString systemPrompt;

    // The entities in the model's reply (code fences removed). A list that
    // is missing, not an array or holds anything but objects is empty;
    // elements without a non-empty "name" (participants, topics) or "text"
    // (action items) are skipped. A reply that is no JSON object is logged
    // as "Failed to parse AI entity extraction response" and gives an empty
    // result.
    static MeetingEntityExtractionResult parseAIResponse(const QString& reply,
                                                         const QUuid& meetingID);

private:
    CloudProviderConsent consent_;
    std::shared_ptr<const MeetingLanguageModelClient> client_;
};

} // namespace velmora
