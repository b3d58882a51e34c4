/*
 * Runs the meeting entity extraction end to end against a loopback HTTP server and checks the
 * requests it sends, how it reads a reply, when it falls back to the heuristics, and what it logs.
 * The fixture holds the consent state, the server and the client that each pipeline is built on. A
 * test that wants a request to go out acknowledges the provider and scripts an answer first, then
 * calls extract, which waits for the result. Fallback results are compared with heuristicOf, after
 * stable has blanked the ids and times that differ between runs.
 */
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Library/Meetings/MeetingCaptureRecord.h"
#include "VelmoraCore/Meetings/MeetingTranscriptAssembler.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityExtractionPipeline.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityHeuristics.h"
#include "VelmoraCore/Meetings/Summaries/MeetingSummarizationPipeline.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {
namespace meetingEntityExtractionPipelineTests {

using test::LoopbackProviderServer;

// Checked in the request headers, and searched for in the captured logs by the last test, so it
// has to be a text that would not turn up there by chance.
const QString apiKey = QStringLiteral("sk-entities-0123456789");
const QString entityCategory = QStringLiteral("com.dantrel.MeetingEntityExtraction");
// Ends in a space because the tests append the error's own text directly to it.
const QString fallbackPrefix =
    QStringLiteral("AI entity extraction failed, falling back to heuristic: ");

MeetingTranscriptArtifact artifact(const QString& label, MeetingTranscriptSourceRole role,
                                   const QString& text) {
    MeetingTranscriptArtifact made;
    made.id = QUuid::createUuid();
    made.sourceLabel = label;
    made.sourceRole = role;
    made.text = text;
    made.createdAt = QDateTime::currentDateTimeUtc();
    return made;
}

// The meeting most tests share. Each call builds fresh artifacts, so a test that compares two runs
// builds it once and passes the same object to both.
MeetingCaptureRecord meetingWithSummary() {
    MeetingCaptureRecord meeting = MeetingCaptureRecord::make(
        QStringLiteral("Planning"), QDateTime::currentDateTimeUtc(), std::nullopt, std::nullopt,
        MeetingCaptureStatus::ready, std::nullopt, QString(), std::nullopt);
    // The run of spaces and the tab are deliberate: the request test expects them as single
    // spaces, which shows that the transcript was cleaned before it was sent.
    meeting.setTranscriptArtifacts({
        artifact(QStringLiteral("You"), MeetingTranscriptSourceRole::you,
                 QStringLiteral("I'll   draft the\tRelease Plan by friday.")),
        artifact(QStringLiteral("Remote"), MeetingTranscriptSourceRole::remoteSystem,
                 QStringLiteral("Can you check the Budget Review numbers?")),
    });
    // Only the text and the action items are filled in, as these are the two parts of a summary
    // that heuristicOf hands to the heuristics.
    const auto summary = [](const QString& text, const QStringList& items) {
        return MeetingSummaryArtifact{
            QUuid::createUuid(), text, items, {}, {}, {}, QDateTime::currentDateTimeUtc()};
    };
    // Order matters: the last summary is the one to be read. The first holds a topic and an item
    // that would show up in the results if the wrong one were picked, and the last names Release
    // Plan twice to show that a topic is listed once.
    meeting.setSummaryArtifacts({
        summary(QStringLiteral("Old Topic Name here."), {QStringLiteral("Stale item")}),
        summary(QStringLiteral("Release Plan and the Release Plan again. Budget Review."),
                {QStringLiteral("Maria will send the deck")}),
    });
    return meeting;
}

// Passing std::nullopt and passing an empty string are different cases here: both lead to the
// heuristics, but only the empty key is logged as an error.
MeetingSummarizationConfiguration configurationFor(AIProvider provider,
                                                   std::optional<QString> key = apiKey) {
    return MeetingSummarizationConfiguration{.provider = provider, .apiKey = std::move(key)};
}

// The result without the parts that are new each time (ids, creation times),
// so two runs over the same meeting compare equal.
MeetingEntityExtractionResult stable(MeetingEntityExtractionResult result) {
    for (MeetingParticipant& participant : result.participants) {
        participant.id = QUuid();
    }
    // sourceMeetingID is kept, so two results can only compare equal if their action items come
    // from meetings with the same id.
    for (MeetingActionItem& item : result.actionItems) {
        item.id = QUuid();
        item.createdAt = QDateTime();
    }
    for (MeetingTopic& topic : result.topics) {
        topic.id = QUuid();
    }
    return result;
}

class MeetingEntityExtractionPipelineTest : public testing::Test {
protected:
    MeetingEntityExtractionResult
    extract(std::optional<MeetingSummarizationConfiguration> configuration,
            const MeetingCaptureRecord& meeting = meetingWithSummary()) {
        return extract(pipeline(), std::move(configuration), meeting);
    }

    MeetingEntityExtractionResult
    extract(const MeetingEntityExtractionPipeline& subject,
            std::optional<MeetingSummarizationConfiguration> configuration,
            const MeetingCaptureRecord& meeting = meetingWithSummary()) {
        // The pipeline and the meeting are taken by reference and may be temporaries of the
        // caller. They live until the caller's full expression ends, which is after runTask has
        // returned the finished result.
        return dantrel::test::runTask(subject.extract(meeting, std::move(configuration)));
    }

    MeetingEntityExtractionPipeline pipeline() {
        return MeetingEntityExtractionPipeline(fixture_.consent, fixture_.client());
    }

    // What the heuristics make of the meeting.
    static MeetingEntityExtractionResult heuristicOf(const MeetingCaptureRecord& meeting) {
        // Participants are taken from the artifacts themselves, while action items and topics need
        // the merged and cleaned text, so both forms are prepared here.
        const QList<MeetingTranscriptArtifact> artifacts = meeting.transcriptArtifacts();
        const QString transcript = MeetingSummarizationPipeline::cleanTranscript(
            MeetingTranscriptAssembler::merge(artifacts));
        const QList<MeetingSummaryArtifact> summaries = meeting.summaryArtifacts();
        using namespace MeetingEntityHeuristics;
        // With no summaries the action items get an empty list and the topics get std::nullopt,
        // which makes the topic heuristic read the transcript instead. The values are in the order
        // participants, action items, topics.
        return MeetingEntityExtractionResult{
            extractParticipantsHeuristic(artifacts),
            extractActionItemsHeuristic(
                transcript, summaries.isEmpty() ? QStringList() : summaries.last().actionItems,
                meeting.id),
            extractTopicsHeuristic(transcript, summaries.isEmpty()
                                                   ? std::nullopt
                                                   : std::optional(summaries.last().summaryText)),
        };
    }

    test::MeetingProviderFixture fixture_;
};

TEST_F(MeetingEntityExtractionPipelineTest, TheSystemPromptIsTheFixedText) {
    const QString& prompt = MeetingEntityExtractionPipeline::systemPrompt;
    // This counts UTF-8 bytes, not characters, so the arrow in the line checked below counts as
    // three. An added or dropped character anywhere in the prompt changes the number.
    EXPECT_EQ(prompt.toUtf8().size(), 888);
    EXPECT_EQ(prompt.count(u'\n'), 21);
    EXPECT_TRUE(prompt.contains(
        u"- Include assignee names when mentioned (e.g., \"Tovin will...\" \u2192 assignee: "
        u"\"Tovin\")\n"));
    EXPECT_TRUE(prompt.endsWith(u"\n- Return ONLY the JSON object, no other text"));
}

TEST_F(MeetingEntityExtractionPipelineTest, EachProtocolIsAskedWithTheCleanedTranscript) {
    const MeetingCaptureRecord meeting = meetingWithSummary();
    // The expected form after merging and cleaning: one line per artifact, each led by its source
    // label, with runs of whitespace reduced to one space.
    const QString transcript = QStringLiteral("You: I'll draft the Release Plan by friday.\n"
                                              "Remote: Can you check the Budget Review numbers?");
    const QJsonObject userMessage{
        {"role", "user"}, {"content", QStringLiteral("Meeting transcript:\n\n") + transcript}};
    const QString reply = QStringLiteral(R"({"participants":[{"name":"Maria"}]})");
    // Built before either provider is acknowledged and then used for both, so the test also relies
    // on consent being looked up at each extraction and not when the pipeline is made.
    const MeetingEntityExtractionPipeline subject = pipeline();
    // The two providers stand for the two request shapes: one carries the system prompt as the
    // first message, the other in a field of its own next to the messages.
    for (const AIProvider provider : {AIProvider::mistral, AIProvider::anthropic}) {
        SCOPED_TRACE(toRawValue(provider).toStdString());
        fixture_.acknowledge(provider);
        fixture_.answer(provider, reply);
        // The template hints are set only to show that they are not sent: the bodies below are
        // compared whole, so an extra field or altered message would fail.
        const MeetingEntityExtractionResult result =
            extract(subject,
                    MeetingSummarizationConfiguration{.provider = provider,
                                                      .model = QStringLiteral("m-1"),
                                                      .apiKey = apiKey,
                                                      .templateHints = QStringLiteral("ignored")},
                    meeting);
        ASSERT_EQ(result.participants.size(), 1);
        EXPECT_EQ(result.participants[0].name, "Maria");
        // The reply has no actionItems key at all. A missing list counts as empty and does not
        // spoil the participants.
        EXPECT_TRUE(result.actionItems.isEmpty());

        // The newest request belongs to the provider of this round.
        const LoopbackProviderServer::ReceivedRequest request = fixture_.server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, test::MeetingProviderFixture::pathOf(provider));
        const QJsonObject body = test::MeetingProviderFixture::bodyOf(request);
        if (provider == AIProvider::anthropic) {
            EXPECT_EQ(request.header("x-api-key"), apiKey.toStdString());
            EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
            // The expected body has no temperature here, unlike the other shape, and the exact
            // comparison would fail if one were sent.
            EXPECT_EQ(body, (QJsonObject{{"model", "m-1"},
                                         {"system", MeetingEntityExtractionPipeline::systemPrompt},
                                         {"messages", QJsonArray{userMessage}},
                                         {"max_tokens", 2048}}));
        } else {
            EXPECT_EQ(request.header("Authorization"), "Bearer " + apiKey.toStdString());
            const QJsonObject systemMessage{
                {"role", "system"}, {"content", MeetingEntityExtractionPipeline::systemPrompt}};
            EXPECT_EQ(body, (QJsonObject{{"model", "m-1"},
                                         {"messages", QJsonArray{systemMessage, userMessage}},
                                         {"max_tokens", 2048},
                                         {"temperature", 0.1}}));
            // Parsed bodies compare numbers by value, so this looks at the raw text: a temperature
            // written as 1e-1 would pass the comparison above but not this one.
            EXPECT_NE(request.body.find("\"temperature\":0.1"), std::string::npos);
        }
    }
}

// Inside a list, an object lacking a usable name or text is dropped alone, and an optional field
// of the wrong type is read as absent. The reply is also wrapped in a code fence, which must be
// removed before parsing.
TEST_F(MeetingEntityExtractionPipelineTest, TheRepliesEntitiesAreReadElementByElement) {
    const QUuid meetingID = QUuid::createUuid();
    // Taken before and after the parse so that the creation times, which cannot be known exactly,
    // can be checked as lying between the two.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const MeetingEntityExtractionResult result = MeetingEntityExtractionPipeline::parseAIResponse(
        QStringLiteral("```json\n"
                       R"({"participants": [{"name": "Maria", "role": "PM"}, {"name": "YOU"},)"
                       R"( {"name": "Me"}, {"name": "Meredith", "role": 3}, {"name": ""},)"
                       R"( {"role": "x"}],)"
                       R"( "actionItems": [{"text": "Send notes", "assignee": null,)"
                       R"( "deadline": "by Friday"}, {"text": ""}, {"text": "   "},)"
                       R"( {"text": "Review", "assignee": "Ola", "deadline": 5}],)"
                       R"( "topics": [{"name": "  Road Map  "}, {"name": 7}]})"
                       "\n```"),
        meetingID);
    const QDateTime after = QDateTime::currentDateTimeUtc();

    // Six participants go in and four come out: the one with an empty name and the one with only a
    // role are dropped. Meredith stays, and only her numeric role is lost.
    ASSERT_EQ(result.participants.size(), 4);
    // YOU and Me are marked as the user whatever their case, but Meredith is not, so the whole
    // name has to match and not just its beginning.
    const MeetingParticipant expectedParticipants[] = {
        {{}, "Maria", "maria", QStringLiteral("PM"), false},
        {{}, "YOU", "you", std::nullopt, true},
        {{}, "Me", "me", std::nullopt, true},
        {{}, "Meredith", "meredith", std::nullopt, false},
    };
    for (qsizetype index = 0; index < 4; ++index) {
        MeetingParticipant participant = result.participants[index];
        // The id is new on each parse, so it is checked for being set and then blanked in the copy
        // to match the null id in the expected row.
        EXPECT_FALSE(participant.id.isNull());
        participant.id = QUuid();
        EXPECT_EQ(participant, expectedParticipants[index]);
    }

    // Four items go in and three come out. Only the empty text is dropped; the text made of three
    // spaces is kept, so it is not trimmed before the check.
    ASSERT_EQ(result.actionItems.size(), 3);
    EXPECT_EQ(result.actionItems[0].text, "Send notes");
    EXPECT_EQ(result.actionItems[0].assigneeName, std::nullopt);
    EXPECT_EQ(result.actionItems[0].deadline, "by Friday");
    EXPECT_EQ(result.actionItems[1].text, "   ");
    EXPECT_EQ(result.actionItems[2].assigneeName, "Ola");
    EXPECT_EQ(result.actionItems[2].deadline, std::nullopt);
    for (const MeetingActionItem& item : result.actionItems) {
        EXPECT_EQ(item.status, ActionItemStatus::open);
        EXPECT_EQ(item.sourceMeetingID, meetingID);
        EXPECT_GE(item.createdAt, before);
        EXPECT_LE(item.createdAt, after);
    }

    // The topic named 7 is dropped as it is not a string. The name keeps its outer spaces, while
    // the normalized name is trimmed and lowercased.
    ASSERT_EQ(result.topics.size(), 1);
    EXPECT_EQ(result.topics[0].name, "  Road Map  ");
    EXPECT_EQ(result.topics[0].normalizedName, "road map");
}

// Two levels of failure: a bad list is emptied quietly and leaves the other lists alone, while a
// reply that is not a JSON object empties everything and is logged.
TEST_F(MeetingEntityExtractionPipelineTest, AMalformedListIsEmptyAndANonObjectReplyEmptiesAll) {
    struct ParseCase {
        std::string label;
        QString reply;
        qsizetype participants;
        qsizetype actionItems;
        qsizetype topics;
        bool logged;
    };
    // In the first case the string Bo costs the whole participant list, Ana included, yet the
    // topic survives. In the last case the object itself is valid, but the words before it are not
    // skipped, so nothing is read.
    const ParseCase cases[] = {
        {"one participant is a string",
         R"({"participants": [{"name": "Ana"}, "Bo"], "topics": [{"name": "Plan"}]})", 0, 0, 1,
         false},
        {"lists of the wrong type",
         R"({"participants": {"name": "Ana"}, "actionItems": "none", "topics": null})", 0, 0, 0,
         false},
        {"a bare array", R"([{"name": "Ana"}])", 0, 0, 0, true},
        {"prose before the object", R"(Sure! {"topics": [{"name": "Plan"}]})", 0, 0, 0, true},
    };
    for (const ParseCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        // Made anew for each case, so the message count below covers this parse alone.
        const dantrel::test::LogCapture log(entityCategory);
        const MeetingEntityExtractionResult result =
            MeetingEntityExtractionPipeline::parseAIResponse(entry.reply, QUuid::createUuid());
        EXPECT_EQ(result.participants.size(), entry.participants);
        EXPECT_EQ(result.actionItems.size(), entry.actionItems);
        EXPECT_EQ(result.topics.size(), entry.topics);
        if (entry.logged) {
            ASSERT_EQ(log.messages().size(), 1);
            EXPECT_EQ(log.messages()[0].first, QtCriticalMsg);
            EXPECT_EQ(log.messages()[0].second, "Failed to parse AI entity extraction response");
        } else {
            EXPECT_TRUE(log.messages().isEmpty());
        }
    }
}

// The exchange itself succeeds, so the heuristics are not asked, although this meeting has
// entities they would find. No call to stable is needed, as empty lists hold no ids or times.
TEST_F(MeetingEntityExtractionPipelineTest, AReplyThatIsNoObjectGivesAnEmptyResultNotTheHeuristic) {
    fixture_.acknowledge(AIProvider::openAI);
    fixture_.answer(AIProvider::openAI, QStringLiteral("[1, 2, 3]"));
    EXPECT_EQ(extract(configurationFor(AIProvider::openAI)), MeetingEntityExtractionResult());
}

TEST_F(MeetingEntityExtractionPipelineTest,
       WithoutAKeyTheHeuristicsAnswerAndOnlyAnEmptyKeyIsLogged) {
    const MeetingCaptureRecord meeting = meetingWithSummary();
    const MeetingEntityExtractionResult expected = stable(heuristicOf(meeting));
    // Guards the comparisons below: if the heuristics found nobody, they would prove much less
    // about where a result came from.
    ASSERT_EQ(expected.participants.size(), 2);
    struct KeyCase {
        std::string label;
        std::optional<MeetingSummarizationConfiguration> configuration;
        bool logged;
    };
    // A missing configuration, provider or key is an ordinary state and goes to the heuristics
    // silently. An empty key is treated as a failed extraction, for the local server too.
    const KeyCase cases[] = {
        {"no configuration", std::nullopt, false},
        {"no provider", MeetingSummarizationConfiguration{.apiKey = apiKey}, false},
        {"no key", configurationFor(AIProvider::openAI, std::nullopt), false},
        {"an empty key", configurationFor(AIProvider::openAI, QString()), true},
        {"an empty key for the local server", configurationFor(AIProvider::ollama, QString()),
         true},
    };
    for (const KeyCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        const dantrel::test::LogCapture log(entityCategory);
        EXPECT_EQ(stable(extract(entry.configuration, meeting)), expected);
        if (entry.logged) {
            ASSERT_EQ(log.messages().size(), 1);
            EXPECT_EQ(log.messages()[0].first, QtCriticalMsg);
            EXPECT_EQ(log.messages()[0].second,
                      fallbackPrefix + "No AI provider configured for entity extraction");
        } else {
            EXPECT_TRUE(log.messages().isEmpty());
        }
    }
    // Checked after all the cases: none of them, logged or not, may have reached the server.
    EXPECT_EQ(fixture_.server.requestCount(), 0u);
}

TEST_F(MeetingEntityExtractionPipelineTest, RefusedConsentAndFailedExchangesFallBackToHeuristics) {
    const MeetingCaptureRecord meeting = meetingWithSummary();
    const MeetingEntityExtractionResult expected = stable(heuristicOf(meeting));
    // Opened before the first attempt and kept for the whole test, because the messages are
    // checked at the end by their order.
    const dantrel::test::LogCapture log(entityCategory);

    // No acknowledgement: nothing is sent.
    EXPECT_EQ(stable(extract(configurationFor(AIProvider::deepSeek), meeting)), expected);
    EXPECT_EQ(fixture_.server.requestCount(), 0u);

    fixture_.acknowledge(AIProvider::anthropic);
    // The replies are used in order, one per extraction: a well-formed answer under status 201, a
    // body that is not JSON, and JSON without any content. If the 201 were accepted, its empty
    // object would give an empty result and not the expected heuristic one.
    fixture_.server.script(
        "POST", "/v1/messages",
        {LoopbackProviderServer::json(
             test::MeetingProviderFixture::answerCarrying(AIProvider::anthropic, "{}"), 201),
         LoopbackProviderServer::json("not json at all"),
         LoopbackProviderServer::json(R"({"content": []})")});
    for (int attempt = 0; attempt < 3; ++attempt) {
        EXPECT_EQ(stable(extract(configurationFor(AIProvider::anthropic), meeting)), expected);
    }
    // Shares the consent state, in which this provider is already acknowledged, so the attempt
    // gets past consent and fails at connecting.
    const MeetingEntityExtractionPipeline refused(
        fixture_.consent, fixture_.client(LoopbackProviderServer::closedOrigin()));
    EXPECT_EQ(stable(extract(refused, configurationFor(AIProvider::anthropic), meeting)), expected);

    // Built from the same provider, content type and data categories as the refused attempt, so
    // that its message can be compared without repeating the wording here.
    const CloudProviderConsentError consentError(toRawValue(AIProvider::deepSeek),
                                                 CloudProviderConsent::ContentType::aiText,
                                                 MeetingLanguageModelClient::consentDataCategories);
    const auto messages = log.messages();
    // One message per attempt: the refused consent, the three scripted replies and the failed
    // connection. This must hold before the messages are read by index.
    ASSERT_EQ(messages.size(), 5);
    EXPECT_EQ(messages[0].second, fallbackPrefix + consentError.message());
    EXPECT_EQ(messages[1].second,
              fallbackPrefix + "API error: Anthropic returned HTTP 201. Check credentials, quota, "
                               "provider status, or the selected model.");
    EXPECT_EQ(messages[2].second, fallbackPrefix + JsonReadError::notJson().description());
    EXPECT_EQ(messages[3].second, fallbackPrefix + "Failed to parse AI response");
    EXPECT_EQ(messages[4].second,
              fallbackPrefix + NetworkError::describe(NetworkError::Code::cannotConnectToHost));
    // Only the three scripted exchanges arrived; the refused consent and the closed origin added
    // nothing.
    EXPECT_EQ(fixture_.server.requestCount(), 3u);
}

// Spells out the heuristic results as literal values, since the other fallback tests take theirs
// from the heuristics themselves and would not notice a change in them.
TEST_F(MeetingEntityExtractionPipelineTest, TheHeuristicsReadTheLatestSummaryAndTheSources) {
    const MeetingCaptureRecord meeting = meetingWithSummary();
    const MeetingEntityExtractionResult result = extract(std::nullopt, meeting);

    ASSERT_EQ(result.participants.size(), 2);
    EXPECT_EQ(result.participants[0].name, "You");
    EXPECT_TRUE(result.participants[0].isUser);
    EXPECT_EQ(result.participants[1].name, "Remote");
    EXPECT_FALSE(result.participants[1].isUser);

    QStringList items;
    for (const MeetingActionItem& item : result.actionItems) {
        items.append(item.text);
        EXPECT_EQ(item.sourceMeetingID, meeting.id);
    }
    // The summary's item comes first, then the transcript sentences without their source labels.
    // Stale item is absent because it belongs to the older summary.
    EXPECT_EQ(items,
              (QStringList{"Maria will send the deck", "I'll draft the Release Plan by friday.",
                           "Can you check the Budget Review numbers?"}));
    EXPECT_EQ(result.actionItems[0].assigneeName, "Maria");
    // The transcript says "by friday"; the deadline is given back with both words capitalised.
    EXPECT_EQ(result.actionItems[1].deadline, "By Friday");

    QStringList topics;
    for (const MeetingTopic& topic : result.topics) {
        topics.append(topic.name);
    }
    // Release Plan occurs twice in the summary text but is listed once, and the topic of the older
    // summary does not appear.
    EXPECT_EQ(topics, (QStringList{"Release Plan", "Budget Review"}));

    // A meeting without summaries reads its topics from the transcript, labels
    // included.
    MeetingCaptureRecord unsummarised = meeting;
    unsummarised.setSummaryArtifacts({});
    QStringList transcriptTopics;
    for (const MeetingTopic& topic : extract(std::nullopt, unsummarised).topics) {
        transcriptTopics.append(topic.name);
    }
    EXPECT_EQ(transcriptTopics,
              (QStringList{"You: I'll", "Release Plan", "Remote: Can", "Budget Review"}));
}

TEST_F(MeetingEntityExtractionPipelineTest, NoKeyTranscriptOrReplyEverReachesALog) {
    const dantrel::test::LogCapture everything{QString()};
    fixture_.acknowledge(AIProvider::openAI);
    // Covers two different paths: a 403 whose body must not be quoted in the error, and a
    // successful exchange whose answer is not JSON and so fails in the parser.
    fixture_.server.script(
        "POST", "/v1/chat/completions",
        {LoopbackProviderServer::json(R"({"error":"SECRET-BODY"})", 403),
         LoopbackProviderServer::json(
             test::MeetingProviderFixture::answerCarrying(AIProvider::openAI, "SECRET-REPLY"))});
    extract(configurationFor(AIProvider::openAI));
    extract(configurationFor(AIProvider::openAI));
    const QString logged = test::allLogged(everything);
    // Shows that the failure was captured at all; with an empty log the searches below would pass
    // without proving anything.
    EXPECT_TRUE(logged.contains(u"HTTP 403")) << logged.toStdString();
    // SECRET matches both scripted bodies, and Budget stands for the meeting's own words, which
    // occur in its transcript and its summary.
    for (const QString& secret : {apiKey, QStringLiteral("SECRET"), QStringLiteral("Budget")}) {
        EXPECT_FALSE(logged.contains(secret)) << logged.toStdString();
    }
}

} // namespace meetingEntityExtractionPipelineTests
} // namespace
} // namespace velmora
