/*
 * Drives the meeting summarizer against a loopback HTTP server and compares the draft it returns,
 * the request it sent and the line it logged. A call first needs a provider and a key, then
 * consent for cloud providers, then a successful exchange with a readable reply; a stop at one of
 * these stages yields the keyword heuristic's draft instead of an error. Tests therefore tell the
 * stages apart by log text and request count, since the fallback draft is the same. Consent and
 * scripted answers must be set on the fixture before the extraction starts. Prompt building, reply
 * parsing and the heuristic are also tested directly as static functions.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/NetworkReplyHead.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Meetings/Summaries/MeetingAISummarizationExtractor.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCoreTests/Meetings/MeetingProviderFixture.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace velmora {
namespace {
namespace meetingAISummarizationExtractorTests {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;

const QString apiKey = QStringLiteral("sk-meeting-0123456789");
// The log test searches for the word Monday to detect leaked transcript text, so that word has to
// stay in here.
const QString transcript =
    QStringLiteral("You: We decided to ship on Monday\nRemote/System: Is the risk acceptable?");
// Log captures filter on this category, which lets tests demand exactly one message without
// counting output from the network layer.
const QString summaryCategory = QStringLiteral("com.dantrel.MeetingAISummarization");

// Leaving out the key gives a configuration with the test key; passing nullopt explicitly gives
// one with no key at all, which is a different case from an empty string.
MeetingSummarizationConfiguration configurationFor(AIProvider provider,
                                                   std::optional<QString> model = std::nullopt,
                                                   std::optional<QString> key = apiKey) {
    return MeetingSummarizationConfiguration{
        .provider = provider, .model = std::move(model), .apiKey = std::move(key)};
}

// Must agree with modelDraft below: tests script this reply and expect that draft, so a change to
// one needs the same change to the other.
const QString modelReply = QStringLiteral(
    R"({"summary":"Shipping Monday.","actionItems":["Maria sends notes"],"decisions":["Ship"],)"
    R"("risks":[],"openQuestions":["Risk?"]})");

const MeetingSummaryDraft modelDraft{
    .summary = QStringLiteral("Shipping Monday."),
    .actionItems = {QStringLiteral("Maria sends notes")},
    .decisions = {QStringLiteral("Ship")},
    .risks = {},
    .openQuestions = {QStringLiteral("Risk?")},
};

class MeetingAISummarizationExtractorTest : public testing::Test {
protected:
    // Runs the extraction task to its end before returning, so the server's request list and the
    // log are complete when a test inspects them.
    MeetingSummaryDraft extract(const MeetingAISummarizationExtractor& extractor,
                                std::optional<MeetingSummarizationConfiguration> configuration,
                                std::optional<QString> hints = std::nullopt) {
        return dantrel::test::runTask(extractor.extract(transcript, std::move(configuration),
                                                        std::move(hints), fixture_.consent));
    }

    // Builds a new client and extractor for each call, for tests that needn't hold on to one.
    MeetingSummaryDraft extract(std::optional<MeetingSummarizationConfiguration> configuration,
                                std::optional<QString> hints = std::nullopt) {
        const MeetingAISummarizationExtractor extractor(fixture_.client());
        return extract(extractor, std::move(configuration), std::move(hints));
    }

    test::MeetingProviderFixture fixture_;
};

TEST_F(MeetingAISummarizationExtractorTest, TheSystemPromptIsTheFixedTextWithOptionalHints) {
    const QString base = MeetingAISummarizationExtractor::buildSystemPrompt(std::nullopt);
    // Counts UTF-8 bytes, not QString characters: the em dash in the prompt is three bytes but one
    // character, so base.size() would give a smaller number.
    EXPECT_EQ(base.toUtf8().size(), 697);
    EXPECT_EQ(base.count(u'\n'), 16);
    EXPECT_TRUE(base.startsWith(u"You are a meeting intelligence assistant. Analyze the meeting "
                                u"transcript and extract structured information.\n\n"));
    EXPECT_TRUE(
        base.contains(u"- Only include items that were actually discussed \u2014 do not invent\n"));
    EXPECT_TRUE(base.endsWith(u"- Return ONLY the JSON object, no other text"));

    // Hints that are present but empty add no context section.
    EXPECT_EQ(MeetingAISummarizationExtractor::buildSystemPrompt(QString()), base);
    // Non-empty hints are appended untrimmed; the leading spaces and the final newline survive.
    EXPECT_EQ(MeetingAISummarizationExtractor::buildSystemPrompt(QStringLiteral("  Standup \n")),
              base + QStringLiteral("\n\nMeeting type context:   Standup \n"));
}

TEST_F(MeetingAISummarizationExtractorTest, EachProtocolIsAskedWithItsExactRequest) {
    const MeetingAISummarizationExtractor extractor(fixture_.client());
    const QString hints = QStringLiteral("Focus on blockers.");
    const QString systemPrompt = MeetingAISummarizationExtractor::buildSystemPrompt(hints);
    // The user message is the same for all three providers; what varies is where the system prompt
    // and the key go.
    const QJsonObject userMessage{
        {"role", "user"}, {"content", QStringLiteral("Meeting transcript:\n\n") + transcript}};
    for (const AIProvider provider :
         {AIProvider::openAI, AIProvider::anthropic, AIProvider::groq}) {
        SCOPED_TRACE(toRawValue(provider).toStdString());
        fixture_.acknowledge(provider);
        fixture_.answer(provider, modelReply);

        EXPECT_EQ(extract(extractor, configurationFor(provider), hints), modelDraft);

        // The server keeps requests from earlier rounds too, so the last entry is the one this
        // round sent.
        const LoopbackProviderServer::ReceivedRequest request = fixture_.server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, test::MeetingProviderFixture::pathOf(provider));
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        const QString model = defaultModel(provider, AppPreferences(fixture_.defaults));
        // Anthropic takes the key in its own header and the system prompt as a top-level member.
        // The others take a bearer token and put the system prompt first in the message list. The
        // checks for absent headers make sure the key isn't sent in the other style as well.
        if (provider == AIProvider::anthropic) {
            EXPECT_EQ(request.header("x-api-key"), apiKey.toStdString());
            EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
            EXPECT_EQ(request.header("Authorization"), std::nullopt);
            EXPECT_EQ(test::MeetingProviderFixture::bodyOf(request),
                      (QJsonObject{{"model", model},
                                   {"system", systemPrompt},
                                   {"messages", QJsonArray{userMessage}},
                                   {"max_tokens", 2048}}));
        } else {
            EXPECT_EQ(request.header("Authorization"), "Bearer " + apiKey.toStdString());
            EXPECT_EQ(request.header("x-api-key"), std::nullopt);
            const QJsonObject body = test::MeetingProviderFixture::bodyOf(request);
            EXPECT_EQ(body,
                      (QJsonObject{{"model", model},
                                   {"messages", QJsonArray{QJsonObject{{"role", "system"},
                                                                       {"content", systemPrompt}},
                                                           userMessage}},
                                   {"max_tokens", 2048},
                                   {"temperature", 0.2}}));
            // Parsing loses how a number was written, so the raw body is searched for plain
            // digits; a form such as 2.048e3 would compare equal above but not match here.
            EXPECT_NE(request.body.find("\"max_tokens\":2048"), std::string::npos);
        }
    }
    // One request per provider: a retry or an extra probe would raise the count.
    EXPECT_EQ(fixture_.server.requestCount(), 3u);
}

TEST_F(MeetingAISummarizationExtractorTest, TheConfiguredModelIsSentAsGivenAndTheDefaultOtherwise) {
    fixture_.acknowledge(AIProvider::openAI);
    // Scripts an answer, runs one extraction and reads the model name out of the request it
    // caused. The draft is ignored, as only the request matters here.
    const auto sentModel = [&](AIProvider provider, std::optional<QString> model) {
        fixture_.answer(provider, modelReply);
        extract(configurationFor(provider, std::move(model)));
        return test::MeetingProviderFixture::bodyOf(fixture_.server.requests().back())
            .value("model")
            .toString();
    };
    EXPECT_EQ(sentModel(AIProvider::openAI, QStringLiteral("gpt-4.1")), "gpt-4.1");
    // An empty model name counts as configured and is sent as it is; only nullopt selects the
    // default.
    EXPECT_EQ(sentModel(AIProvider::openAI, QString()), "");
    EXPECT_EQ(sentModel(AIProvider::openAI, std::nullopt), "gpt-4o-mini");
    // Ollama's default is read from the preferences, so the setting has to be stored before the
    // next call.
    fixture_.defaults->setString(AppPreferencesKeys::ollamaSelectedModel,
                                 QStringLiteral("qwen2.5:3b"));
    EXPECT_EQ(sentModel(AIProvider::ollama, std::nullopt), "qwen2.5:3b");
}

TEST_F(MeetingAISummarizationExtractorTest, WithoutAProviderOrKeyTheHeuristicAnswersAndSaysSo) {
    // In order: no configuration, no provider, no key, an empty key despite a chosen model, and an
    // empty key for Ollama. The last shows that the local server is held to the key check as well,
    // although it needs no consent.
    const std::optional<MeetingSummarizationConfiguration> configurations[] = {
        std::nullopt,
        MeetingSummarizationConfiguration{.apiKey = apiKey},
        configurationFor(AIProvider::openAI, std::nullopt, std::nullopt),
        configurationFor(AIProvider::openAI, QStringLiteral("gpt-4o"), QString()),
        configurationFor(AIProvider::ollama, QStringLiteral("llama3.2"), QString()),
    };
    // With consent given, a missing key is the only thing left to stop the OpenAI rows; otherwise
    // a consent refusal could produce the same draft.
    fixture_.acknowledge(AIProvider::openAI);
    for (const auto& configuration : configurations) {
        const dantrel::test::LogCapture log(summaryCategory);
        EXPECT_EQ(extract(configuration),
                  MeetingAISummarizationExtractor::heuristicFallback(transcript));
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1);
        // Missing setup is logged as information, unlike the failures in the tests below, which
        // are critical.
        EXPECT_EQ(messages[0].first, QtInfoMsg);
        EXPECT_EQ(messages[0].second, "No AI provider configured, using heuristic extraction");
    }
    EXPECT_EQ(fixture_.server.requestCount(), 0u);
}

TEST_F(MeetingAISummarizationExtractorTest, ACloudProviderWithoutTheTextConsentIsNeverAsked) {
    fixture_.acknowledge(AIProvider::gemini, 0);
    // Consent is kept per content type: agreeing to send audio to Groq doesn't allow sending it
    // transcript text.
    fixture_.consent.acknowledge(AIProvider::groq,
                                 CloudProviderConsent::ContentType::transcriptionAudio);
    for (const AIProvider provider :
         {AIProvider::openAI, AIProvider::gemini, AIProvider::groq, AIProvider::anthropic}) {
        SCOPED_TRACE(toRawValue(provider).toStdString());
        const dantrel::test::LogCapture log(summaryCategory);
        EXPECT_EQ(extract(configurationFor(provider)),
                  MeetingAISummarizationExtractor::heuristicFallback(transcript));
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].first, QtCriticalMsg);
        // The expected text is built from the error type for each provider; the full wording is
        // pinned once, for OpenAI, after the loop.
        const CloudProviderConsentError refusal(toRawValue(provider),
                                                CloudProviderConsent::ContentType::aiText,
                                                MeetingLanguageModelClient::consentDataCategories);
        EXPECT_EQ(messages[0].second,
                  "AI summarization failed, falling back to heuristic: " + refusal.message());
    }
    // A refused provider is stopped before a request goes out, not after a reply comes in.
    EXPECT_EQ(fixture_.server.requestCount(), 0u);
    const CloudProviderConsentError openAIRefusal(
        toRawValue(AIProvider::openAI), CloudProviderConsent::ContentType::aiText,
        MeetingLanguageModelClient::consentDataCategories);
    EXPECT_EQ(openAIRefusal.message(),
              "OpenAI needs your cloud consent before Dantrel can send meeting transcript text and "
              "meeting summary context for cloud AI processing. Acknowledge this provider in "
              "Settings before trying again.");

    // The local server needs no acknowledgement.
    fixture_.answer(AIProvider::ollama, modelReply);
    EXPECT_EQ(extract(configurationFor(AIProvider::ollama)), modelDraft);
    EXPECT_EQ(fixture_.server.requests().back().path, "/v1/chat/completions");
}

TEST_F(MeetingAISummarizationExtractorTest, EveryFailedExchangeIsLoggedAndAnsweredByTheHeuristic) {
    // Placed in reply bodies as a marker. The exact comparison of the log line below would fail if
    // any of the body were copied into it.
    const std::string secretBody = "SECRET-PROVIDER-BODY";
    struct FailureCase {
        std::string label;
        AIProvider provider;
        // Dereferenced without a check when the server is scripted, so each row has to supply an
        // answer.
        std::optional<LoopbackProviderServer::Answer> answer;
        QString logged;
    };
    // Each row fills in its status for %1. The name in front differs: OpenAI is reported as \"AI
    // provider\", Anthropic by its own name.
    const QString sanitized = QStringLiteral(
        " returned HTTP %1. Check credentials, quota, provider status, or the selected model.");
    // The rows follow the stages of reading a reply. The first two fail on the status, and the 201
    // row does so even though its body is a valid answer. The third has status 200 but is cut off
    // and can't be parsed as JSON. The last three are valid JSON in the wrong shape: no choices, a
    // block without text, and an array where an object is needed.
    const FailureCase cases[] = {
        {"created is not success", AIProvider::openAI,
         LoopbackProviderServer::json(
             test::MeetingProviderFixture::answerCarrying(AIProvider::openAI, modelReply), 201),
         "API error: AI provider" + sanitized.arg(201)},
        {"an error status", AIProvider::anthropic,
         LoopbackProviderServer::json(R"({"error":")" + secretBody + R"("})", 500),
         "API error: Anthropic" + sanitized.arg(500)},
        {"a body that is no JSON", AIProvider::openAI,
         LoopbackProviderServer::json("{\"choices\": [" + secretBody),
         JsonReadError::notJson().description()},
        {"no choices", AIProvider::groq, LoopbackProviderServer::json(R"({"choices":[]})"),
         "Failed to parse AI response"},
        {"a content block without text", AIProvider::anthropic,
         LoopbackProviderServer::json(R"({"content":[{"type":"text","value":"x"}]})"),
         "Failed to parse AI response"},
        {"a reply that is an array", AIProvider::openAI, LoopbackProviderServer::json("[1,2]"),
         "Failed to parse AI response"},
    };
    const MeetingAISummarizationExtractor extractor(fixture_.client());
    for (const FailureCase& failure : cases) {
        SCOPED_TRACE(failure.label);
        fixture_.acknowledge(failure.provider);
        fixture_.server.script("POST", test::MeetingProviderFixture::pathOf(failure.provider),
                               {*failure.answer});
        // The server's count grows across the rows, so each row compares with the number it
        // started from.
        const std::size_t before = fixture_.server.requestCount();
        const dantrel::test::LogCapture log(summaryCategory);

        EXPECT_EQ(extract(extractor, configurationFor(failure.provider)),
                  MeetingAISummarizationExtractor::heuristicFallback(transcript));

        EXPECT_EQ(fixture_.server.requestCount(), before + 1) << "asked once, never again";
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages[0].first, QtCriticalMsg);
        EXPECT_EQ(messages[0].second,
                  "AI summarization failed, falling back to heuristic: " + failure.logged);
    }
}

TEST_F(MeetingAISummarizationExtractorTest, NoKeyTranscriptOrReplyEverReachesALog) {
    const dantrel::test::LogCapture everything{QString()};
    fixture_.acknowledge(AIProvider::openAI);
    fixture_.server.script("POST", "/v1/chat/completions",
                           {LoopbackProviderServer::json(R"({"error":"SECRET-BODY"})", 401)});
    extract(configurationFor(AIProvider::openAI));
    fixture_.answer(AIProvider::openAI, QStringLiteral("SECRET-REPLY is not JSON"));
    // A reply that isn't JSON is no failure of the exchange: its text becomes the summary, which
    // gives the log check below a second kind of content to look for.
    EXPECT_EQ(extract(configurationFor(AIProvider::openAI)).summary, "SECRET-REPLY is not JSON");
    // Anthropic was not acknowledged, so this call adds the consent refusal to the captured log.
    extract(configurationFor(AIProvider::anthropic));

    const QString logged = test::allLogged(everything);
    // Proves that the capture really recorded the failed call; on an empty log the searches below
    // would pass without testing anything.
    EXPECT_TRUE(logged.contains(u"HTTP 401")) << logged.toStdString();
    // The marker SECRET covers both the error body and the plain-text reply, and Monday stands for
    // the transcript.
    for (const QString& secret : {apiKey, QStringLiteral("SECRET"), QStringLiteral("Monday")}) {
        EXPECT_FALSE(logged.contains(secret)) << logged.toStdString();
    }
}

TEST_F(MeetingAISummarizationExtractorTest, UnreachableAndUnformableEndpointsFallBack) {
    fixture_.acknowledge(AIProvider::openAI);
    const QString refusedOrigin = LoopbackProviderServer::closedOrigin();
    const MeetingAISummarizationExtractor refused(fixture_.client(refusedOrigin));
    {
        // The inner scope gives each half its own capture, so each can expect exactly one message.
        const dantrel::test::LogCapture log(summaryCategory);
        EXPECT_EQ(extract(refused, configurationFor(AIProvider::openAI)),
                  MeetingAISummarizationExtractor::heuristicFallback(transcript));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages()[0].second,
                  "AI summarization failed, falling back to heuristic: " +
                      NetworkError::describe(NetworkError::Code::cannotConnectToHost));
    }
    // The space in the host keeps a valid URL from being formed, so this fails before a connection
    // is tried and is reported differently from the refused one above.
    fixture_.defaults->setString(AppPreferencesKeys::ollamaBaseURL,
                                 QStringLiteral("http://local host:11434"));
    {
        const dantrel::test::LogCapture log(summaryCategory);
        EXPECT_EQ(extract(configurationFor(AIProvider::ollama)),
                  MeetingAISummarizationExtractor::heuristicFallback(transcript));
        ASSERT_EQ(log.messages().size(), 1);
        EXPECT_EQ(log.messages()[0].second,
                  "AI summarization failed, falling back to heuristic: Invalid API URL");
    }
    EXPECT_EQ(fixture_.server.requestCount(), 0u);
}

TEST_F(MeetingAISummarizationExtractorTest, AReplyThatNeverEndsGivesUpAfterSixtySecondsOfSilence) {
    fixture_.acknowledge(AIProvider::anthropic);
    LoopbackProviderServer::Answer endless;
    endless.chunks = {R"({"content":[{"type":"text",)", R"("text":"{}"}]})"};
    // The two chunks would form a complete reply, but the body is held at a gate that the test
    // doesn't open, so the client gets a head and then silence.
    endless.bodyGates = {{0, "never"}};
    endless.contentType = LoopbackProviderServer::uncompressedType;
    fixture_.server.script("POST", "/v1/messages", {endless});
    const MeetingAISummarizationExtractor extractor(fixture_.client());
    const dantrel::test::LogCapture log(summaryCategory);

    // Called directly instead of through extract(), which would block until the end; the test has
    // to move the clock while the task is still running.
    QCoro::Task<MeetingSummaryDraft> running = extractor.extract(
        transcript, configurationFor(AIProvider::anthropic), std::nullopt, fixture_.consent);
    // The clock may move only once the reply's head has arrived. Advancing earlier would time the
    // wait for a response rather than the silence after it.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return dantrel::test::aRunningReplyHasHead(fixture_.network); }));
    // Checks both sides of the limit: at 59,999 ms the task must still be pending, and one more
    // millisecond must end it. Processing events in between gives a timer that fired too early the
    // chance to show.
    fixture_.clock.advance(60s - 1ms);
    QCoreApplication::processEvents();
    EXPECT_FALSE(running.isReady());
    fixture_.clock.advance(1ms);

    // Moved because a task can't be copied; after this, running must not be used again.
    EXPECT_EQ(dantrel::test::runTask(std::move(running)),
              MeetingAISummarizationExtractor::heuristicFallback(transcript));
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].second, "AI summarization failed, falling back to heuristic: " +
                                            NetworkError::describe(NetworkError::Code::timedOut));
}

TEST_F(MeetingAISummarizationExtractorTest, TheModelsJSONIsReadMemberByMember) {
    struct ParseCase {
        std::string label;
        QString reply;
        MeetingSummaryDraft expected;
        bool logsPlainSummary;
    };
    // Members are read independently. A summary of the wrong type becomes empty while the lists
    // are kept, and a list with one non-string item is dropped whole, so [\"a\", 2] gives nothing
    // rather than \"a\". Duplicates and spaces inside lists stay. A fence is stripped only when it
    // stands on its own lines. Prose around an object, a bare array or a one-line fence turns the
    // whole trimmed reply into the summary.
    const ParseCase cases[] = {
        {"a fenced object",
         QStringLiteral("```json\n{\"summary\": \"Short.\", \"risks\": [\"Budget\", \" "
                        "Budget \", \"Budget\"]}\n```"),
         {.summary = "Short.", .risks = {"Budget", " Budget ", "Budget"}},
         false},
        {"prose before the object",
         QStringLiteral("  Here it is: {\"summary\": \"x\"}\n"),
         {.summary = "Here it is: {\"summary\": \"x\"}"},
         true},
        {"a summary that is a number",
         QStringLiteral(R"({"summary": 3, "decisions": ["Ship it"]})"),
         {.summary = "", .decisions = {"Ship it"}},
         false},
        {"one item that is no string",
         QStringLiteral(R"({"summary": "S", "actionItems": ["a", 2], "openQuestions": ["q"]})"),
         {.summary = "S", .openQuestions = {"q"}},
         false},
        {"a list that is no array",
         QStringLiteral(R"({"summary": "S", "risks": "none"})"),
         {.summary = "S"},
         false},
        {"a bare array", QStringLiteral(R"( ["a"] )"), {.summary = R"(["a"])"}, true},
        {"a fence on one line",
         QStringLiteral(R"(```{"summary": "x"}```)"),
         {.summary = R"(```{"summary": "x"}```)"},
         true},
        {"an empty reply", QString(), {}, true},
    };
    for (const ParseCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        const dantrel::test::LogCapture log(summaryCategory);
        EXPECT_EQ(MeetingAISummarizationExtractor::parseResponse(entry.reply), entry.expected);
        const auto messages = log.messages();
        // Only a reply that can't be read as an object is logged. Members of the wrong type are
        // passed over silently.
        if (entry.logsPlainSummary) {
            ASSERT_EQ(messages.size(), 1);
            EXPECT_EQ(messages[0].first, QtCriticalMsg);
            EXPECT_EQ(messages[0].second,
                      "Failed to parse AI response as JSON, using as plain summary");
        } else {
            // The fenced, wrong-type and partly filled objects all end here, with nothing logged.
            EXPECT_TRUE(messages.isEmpty());
        }
    }
}

TEST_F(MeetingAISummarizationExtractorTest, TheFallbackHeuristicReadsKeywordsInEveryLine) {
    struct HeuristicCase {
        std::string label;
        QString transcript;
        MeetingSummaryDraft expected;
    };
    // Keywords match anywhere in a line and in any letter case: \"transaction\" contains
    // \"action\" and becomes an action item, and \"we WILL see\" is a decision. A line may enter
    // several lists, as the risky question does, but a repeated decision is kept once. List items
    // keep their outer spaces. The summary joins the first two lines with a space and trims the
    // ends, so two trailing spaces plus the joining one leave three before \"issues\".
    const HeuristicCase cases[] = {
        {"an empty transcript", QString(), {.summary = "Meeting transcript captured."}},
        {"a repeated decision and a risky question",
         QStringLiteral("We decided on React.\nAny risk in that?\nWe decided on React."),
         {.summary = "We decided on React. Any risk in that?",
          .decisions = {"We decided on React."},
          .risks = {"Any risk in that?"},
          .openQuestions = {"Any risk in that?"}}},
        {"untrimmed lines, every newline kind and plain containment",
         QStringLiteral("  One transaction  \r\nissues\u2028we WILL see\u0085x"),
         {.summary = "One transaction   issues",
          .actionItems = {"  One transaction  "},
          .decisions = {"we WILL see"},
          .risks = {"issues"}}},
        {"the pipeline's words are not its words",
         QStringLiteral("Todo: tight blocker\nPlease ship it"),
         {.summary = "Todo: tight blocker Please ship it"}},
        {"a single line", QStringLiteral(" Only this "), {.summary = "Only this"}},
    };
    for (const HeuristicCase& entry : cases) {
        SCOPED_TRACE(entry.label);
        // Compares whole drafts, so a line that lands in an unexpected list fails the row even
        // when the expected lists are right.
        EXPECT_EQ(MeetingAISummarizationExtractor::heuristicFallback(entry.transcript),
                  entry.expected);
    }
}

} // namespace meetingAISummarizationExtractorTests
} // namespace
} // namespace velmora
