/*
 * Runs the enhancement engine against a loopback HTTP server and checks both what is sent and what
 * comes back. The fixture points the cloud endpoints and the stored Ollama address at that server;
 * a typical test records consent, scripts an answer for the provider's path and runs the coroutine
 * to its end. Stalled replies are timed with a clock that the test advances by hand, so nothing
 * waits for real seconds. The closing tests use no server and compare the assembled system prompt
 * as a whole string.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/NetworkReplyHead.h"
#include "Support/RawHttpRecorder.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/LanguageModels/ChatCompletionRequest.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/NetworkError.h"
#include "VelmoraCoreTests/Enhancement/ProviderTestHarness.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <chrono>
#include <stop_token>
#include <string>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using test::LoopbackProviderServer;

const QString apiKey = QStringLiteral("sk-test-0123456789");
// The outer blanks show whether the transcript is passed on untouched: they must reappear in the
// user message of a request, and in the result when a mode does not rewrite.
const QString transcript = QStringLiteral("  um so the meeting is at three  ");
// Planted in the bodies of failing answers, so that a leak into an error message or a log line is
// found by a plain text search.
const std::string secretBody = "SECRET-PROVIDER-BODY";

struct ProviderCase {
    AIProvider provider;
    std::string path;
};

// Paths as the server receives them, with the prefix of the provider's base address included. A
// provider that a test passes to pathOf needs an entry here.
const ProviderCase providerCases[] = {
    {AIProvider::openAI, "/v1/chat/completions"},
    {AIProvider::anthropic, "/v1/messages"},
    {AIProvider::gemini, "/v1beta/openai/chat/completions"},
    {AIProvider::groq, "/openai/v1/chat/completions"},
    {AIProvider::xai, "/v1/chat/completions"},
    {AIProvider::deepSeek, "/v1/chat/completions"},
    {AIProvider::mistral, "/v1/chat/completions"},
    {AIProvider::cerebras, "/v1/chat/completions"},
    {AIProvider::openRouter, "/api/v1/chat/completions"},
    {AIProvider::ollama, "/v1/chat/completions"},
};

// A provider without an entry gives an empty path, so the answer would be scripted under a path
// that no table entry names.
std::string pathOf(AIProvider provider) {
    for (const ProviderCase& entry : providerCases) {
        if (entry.provider == provider) {
            return entry.path;
        }
    }
    return {};
}

// The provider's success answer carrying content as the model's reply.
std::string answerCarrying(AIProvider provider, const QString& content) {
    // Anthropic carries the text in a list of typed content blocks, the others in the message of
    // the first choice. The engine has to pick its reader by provider, so a body of the wrong
    // shape would end as an invalid response.
    const QJsonObject body =
        provider == AIProvider::anthropic
            ? QJsonObject{{"content", QJsonArray{QJsonObject{{"type", "text"}, {"text", content}}}}}
            : QJsonObject{
                  {"choices",
                   QJsonArray{QJsonObject{
                       {"message", QJsonObject{{"role", "assistant"}, {"content", content}}}}}}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

// std::nullopt leaves a field out, while an empty string counts as present; the prompt tests
// depend on that difference.
AIContext contextOf(std::optional<QString> applicationName,
                    std::optional<QString> selectedText = std::nullopt) {
    AIContext context;
    context.applicationName = std::move(applicationName);
    context.selectedText = std::move(selectedText);
    return context;
}

// Sets both things a mode needs before a provider is asked: the flag and a prompt that is not
// empty. Taking either away makes enhance hand back the transcript.
TranscriptionMode rewritingMode() {
    TranscriptionMode mode = BuiltInModes::email();
    mode.aiEnabled = true;
    mode.aiPrompt = QStringLiteral("Rewrite as a short email.");
    return mode;
}

// A body that is no JSON object parses to an empty object, so a comparison with the expected
// fields fails instead of crashing.
QJsonObject parsedBody(const LoopbackProviderServer::ReceivedRequest& request) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(request.body)).object();
}

class AIEnhancementEngineTest : public testing::Test {
protected:
    // The local provider takes its address from the preferences and not from the endpoint set
    // given to the engine, so it must be pointed at the test server separately.
    AIEnhancementEngineTest() {
        harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL, harness_.server.origin());
    }

    // The origin replaces the cloud endpoints only. Ollama keeps using the stored address, which
    // is why a test can give the two different values.
    AIEnhancementEngine engine(const QString& origin) {
        return AIEnhancementEngine(harness_.transport, harness_.defaults,
                                   ProviderEndpoints::allAt(origin));
    }

    AIEnhancementEngine engine() { return engine(harness_.server.origin()); }

    // Records consent for text alone; audio consent is a separate content type. The version can be
    // overridden to record an acknowledgement that must not count.
    void acknowledge(AIProvider provider, qint64 version = CloudProviderConsent::currentVersion) {
        consent_.acknowledge(provider, CloudProviderConsent::ContentType::aiText, version);
    }

    // Waits for the coroutine and returns its text or lets its error through. A model of
    // std::nullopt asks for the provider's default, whereas an empty string is passed on as a name
    // of its own. The context and the consent come from the fixture, so a test changes those
    // before calling.
    QString enhance(AIEnhancementEngine& engine, AIProvider provider,
                    std::optional<QString> model = std::nullopt, const QString& key = apiKey,
                    const TranscriptionMode& mode = rewritingMode()) {
        return dantrel::test::runTask(engine.enhance(transcript, mode, context_, provider,
                                                     std::nullopt, model, key, consent_));
    }

    // The error enhance fails with.
    std::exception_ptr failure(AIEnhancementEngine& engine, AIProvider provider) {
        try {
            enhance(engine, provider);
        } catch (...) {
            return std::current_exception();
        }
        ADD_FAILURE() << "enhance did not fail";
        return nullptr;
    }

    // Must stay ahead of consent_, since members are built in declaration order and consent_ reads
    // the harness's defaults.
    test::ProviderTestHarness harness_;
    CloudProviderConsent consent_{AppPreferences(harness_.defaults)};
    AIContext context_ = contextOf(QStringLiteral("Mail"));
};

TEST_F(AIEnhancementEngineTest, EveryProviderIsAskedWithItsExactRequestAndItsReasoningIsDropped) {
    AIEnhancementEngine subject = engine();
    for (const ProviderCase& entry : providerCases) {
        SCOPED_TRACE(toRawValue(entry.provider).toStdString());
        test::ProviderTestHarness& h = harness_;
        // One server serves the whole loop, so requests are counted from here. Requiring exactly
        // one more also rules out a hidden second attempt.
        const std::size_t before = h.server.requestCount();
        // The reply opens with a reasoning block whose tags differ in case and whose text spans a
        // line break. The block must go as a whole and the rest be trimmed, so "<THINK>…</think>\n
        // Hi all. " comes out as "Hi all.".
        h.server.script(
            "POST", entry.path,
            {LoopbackProviderServer::json(answerCarrying(
                entry.provider, "<THINK>the user wants\nan email</think>\n Hi all. "))});
        acknowledge(entry.provider);

        EXPECT_EQ(enhance(subject, entry.provider), "Hi all.");

        ASSERT_EQ(h.server.requestCount(), before + 1);
        const LoopbackProviderServer::ReceivedRequest request = h.server.requests().back();
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.path, entry.path);
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        // The expected prompt comes from the engine's own builder, so this test pins only where
        // the prompt is placed. Its wording is pinned by the system prompt tests at the end.
        const QString systemPrompt =
            AIEnhancementEngine::buildSystemPrompt(rewritingMode(), context_, std::nullopt);
        const QString model = defaultModel(entry.provider, AppPreferences(h.defaults));
        const QJsonObject userMessage{{"role", "user"}, {"content", transcript}};
        // Anthropic takes the key in a header of its own and the system prompt as a top-level
        // field; the others take a bearer token and a leading system message. The header of the
        // other style must be absent, and because whole bodies are compared, an extra field fails
        // the test too.
        if (entry.provider == AIProvider::anthropic) {
            EXPECT_EQ(request.header("x-api-key"), apiKey.toStdString());
            EXPECT_EQ(request.header("anthropic-version"), "2023-06-01");
            EXPECT_EQ(request.header("Authorization"), std::nullopt);
            EXPECT_EQ(parsedBody(request), (QJsonObject{{"model", model},
                                                        {"max_tokens", 2048},
                                                        {"system", systemPrompt},
                                                        {"messages", QJsonArray{userMessage}},
                                                        {"temperature", 0}}));
        } else {
            EXPECT_EQ(request.header("Authorization"), "Bearer " + apiKey.toStdString());
            EXPECT_EQ(request.header("x-api-key"), std::nullopt);
            const QJsonObject systemMessage{{"role", "system"}, {"content", systemPrompt}};
            EXPECT_EQ(parsedBody(request),
                      (QJsonObject{{"model", model},
                                   {"messages", QJsonArray{systemMessage, userMessage}},
                                   {"max_tokens", 2048},
                                   {"temperature", 0}}));
        }
    }
}

TEST_F(AIEnhancementEngineTest, ModesThatDoNotRewriteGiveTheTranscriptBackWithoutAnyCheck) {
    AIEnhancementEngine subject = engine();
    // Three modes that skip the rewrite: the flag is off, the prompt is empty, or the mode is the
    // built-in voice mode. The mode must be looked at before consent, because a consent check
    // placed first would throw here.
    TranscriptionMode disabled = rewritingMode();
    disabled.aiEnabled = false;
    TranscriptionMode withoutPrompt = rewritingMode();
    withoutPrompt.aiPrompt.clear();
    for (const TranscriptionMode& mode : {disabled, withoutPrompt, BuiltInModes::voice()}) {
        // No consent, no key: nothing is checked or sent.
        EXPECT_EQ(enhance(subject, AIProvider::openAI, std::nullopt, QString(), mode), transcript);
    }
    EXPECT_EQ(harness_.server.requestCount(), 0u);
}

TEST_F(AIEnhancementEngineTest, CloudProvidersNeedTheirTextConsentBeforeAnythingIsSent) {
    AIEnhancementEngine subject = engine();
    // The context now holds both an application name and a selection, and the expected error names
    // the two along with the transcript text.
    context_.selectedText = QStringLiteral("quarterly numbers");
    // Neither of these two counts as consent to send text: the one for Gemini has version 0 and
    // the one for Groq covers audio only. OpenAI and Anthropic have no record at all, and all four
    // must fail in the same way.
    acknowledge(AIProvider::gemini, 0);
    consent_.acknowledge(AIProvider::groq, CloudProviderConsent::ContentType::transcriptionAudio);
    for (const AIProvider provider :
         {AIProvider::openAI, AIProvider::gemini, AIProvider::groq, AIProvider::anthropic}) {
        SCOPED_TRACE(toRawValue(provider).toStdString());
        try {
            enhance(subject, provider);
            ADD_FAILURE() << "no consent error";
        } catch (const CloudProviderConsentError& error) {
            EXPECT_EQ(error, CloudProviderConsentError(
                                 toRawValue(provider), CloudProviderConsent::ContentType::aiText,
                                 {"transcript text", "selected text", "active app details"}));
        }
    }
    // Has to come before the Ollama call below, which does reach the server.
    EXPECT_EQ(harness_.server.requestCount(), 0u);

    // The local server is never gated.
    harness_.server.script(
        "POST", pathOf(AIProvider::ollama),
        {LoopbackProviderServer::json(answerCarrying(AIProvider::ollama, "Local."))});
    EXPECT_EQ(enhance(subject, AIProvider::ollama), "Local.");
}

TEST_F(AIEnhancementEngineTest, TheCallersModelWinsAndTheLocalDefaultIsTheStoredChoice) {
    AIEnhancementEngine subject = engine();
    acknowledge(AIProvider::openAI);
    // Scripts one answer, runs a request and reads the model name from the newest recorded body.
    // It relies on each call finishing before the next one starts.
    const auto sentModel = [&](AIProvider provider, std::optional<QString> model) {
        harness_.server.script("POST", pathOf(provider),
                               {LoopbackProviderServer::json(answerCarrying(provider, "Done."))});
        enhance(subject, provider, std::move(model));
        return parsedBody(harness_.server.requests().back()).value("model").toString();
    };
    EXPECT_EQ(sentModel(AIProvider::openAI, QStringLiteral("gpt-4.1-nano")), "gpt-4.1-nano");
    // An empty name is not treated as a missing one: it goes out as it is, and only std::nullopt
    // falls back to the default.
    EXPECT_EQ(sentModel(AIProvider::openAI, QString()), "");
    EXPECT_EQ(sentModel(AIProvider::openAI, std::nullopt), "gpt-4o-mini");
    EXPECT_EQ(sentModel(AIProvider::ollama, std::nullopt), "llama3.2");
    // The engine already exists when the choice is stored, so the preference has to be read for
    // each request and not once at construction. The same call gives "llama3.2" before this line
    // and "qwen2.5:3b" after it.
    harness_.defaults->setString(AppPreferencesKeys::ollamaSelectedModel,
                                 QStringLiteral("qwen2.5:3b"));
    EXPECT_EQ(sentModel(AIProvider::ollama, std::nullopt), "qwen2.5:3b");
}

TEST_F(AIEnhancementEngineTest, AnEmptyKeySendsNoBearerButAnEmptyAnthropicKey) {
    acknowledge(AIProvider::anthropic);
    // A raw recorder is used because the test is about a header that is sent with no value, which
    // shows best in the unparsed request head.
    const dantrel::test::RawHttpRecorder anthropic(
        QByteArray::fromStdString(answerCarrying(AIProvider::anthropic, QStringLiteral("Ok."))));
    AIEnhancementEngine anthropicEngine = engine(anthropic.origin());
    enhance(anthropicEngine, AIProvider::anthropic, std::nullopt, QString());
    ASSERT_EQ(anthropic.requests().size(), 1);
    // Lower-casing makes the check independent of how the header name is written. The line breaks
    // on both sides pin the whole line, so a key with any characters in it would not match.
    EXPECT_TRUE(anthropic.requests().first().head.toLower().contains("\r\nx-api-key: \r\n"));

    // The bearer style differs: with an empty key the Authorization header is left out altogether
    // instead of being sent as a bare "Bearer ".
    harness_.server.script(
        "POST", pathOf(AIProvider::ollama),
        {LoopbackProviderServer::json(answerCarrying(AIProvider::ollama, QStringLiteral("Ok.")))});
    AIEnhancementEngine local = engine();
    enhance(local, AIProvider::ollama, std::nullopt, QString());
    ASSERT_EQ(harness_.server.requestCount(), 1u);
    EXPECT_EQ(harness_.server.requests().front().header("Authorization"), std::nullopt);
}

TEST_F(AIEnhancementEngineTest, FailedAnswersGiveTheirErrorAndNeverShowTheBodyOrKey) {
    // Tells apart the three ways an answer can fail: a status that is not accepted, JSON without
    // usable text, and a body that is no JSON. The last one arrives as a JsonReadError and not as
    // an AIEnhancementError.
    enum class Expected { apiError, invalidResponse, notJson };
    struct FailureCase {
        std::string label;
        AIProvider provider;
        int status;
        std::string body;
        Expected expected;
        QString message;
    };
    const QString advice =
        QStringLiteral(". Check credentials, quota, provider status, or the selected model.");
    // The raw string stops in front of the message value and resumes after it, which gives
    // {"error":{"message":"SECRET-PROVIDER-BODY"}}.
    const std::string errorBody = R"({"error":{"message":")" + secretBody + R"("}})";
    // The first case carries a perfectly readable answer and still fails, which shows that the
    // status is judged before the body. The cases with status 200 then break the answer at
    // different depths: no list entry, no content, content of the wrong type, or no object at the
    // top.
    const FailureCase cases[] = {
        {"status 201 is no success", AIProvider::openAI, 201,
         answerCarrying(AIProvider::openAI, "Hi."), Expected::apiError,
         "AI enhancement failed: OpenAI returned HTTP 201" + advice},
        {"server error", AIProvider::anthropic, 500, errorBody, Expected::apiError,
         "AI enhancement failed: Anthropic returned HTTP 500" + advice},
        {"bad key", AIProvider::groq, 401, errorBody, Expected::apiError,
         "AI enhancement failed: Groq (LLM) returned HTTP 401" + advice},
        {"body is no JSON", AIProvider::openAI, 200, "<html>" + secretBody, Expected::notJson, {}},
        {"empty choices", AIProvider::mistral, 200, R"({"choices":[]})", Expected::invalidResponse,
         "Invalid AI response"},
        {"message without content", AIProvider::openAI, 200,
         R"({"choices":[{"message":{"role":"assistant"}}]})", Expected::invalidResponse,
         "Invalid AI response"},
        {"content is no text", AIProvider::openAI, 200,
         R"({"choices":[{"message":{"content":42}}]})", Expected::invalidResponse,
         "Invalid AI response"},
        {"answer is an array", AIProvider::openAI, 200, "[]", Expected::invalidResponse,
         "Invalid AI response"},
        {"empty content blocks", AIProvider::anthropic, 200, R"({"content":[]})",
         Expected::invalidResponse, "Invalid AI response"},
        {"block without text", AIProvider::anthropic, 200, R"({"content":[{"type":"text"}]})",
         Expected::invalidResponse, "Invalid AI response"},
    };
    AIEnhancementEngine subject = engine();
    for (const FailureCase& failureCase : cases) {
        SCOPED_TRACE(failureCase.label);
        acknowledge(failureCase.provider);
        harness_.server.script(
            "POST", pathOf(failureCase.provider),
            {LoopbackProviderServer::json(failureCase.body, failureCase.status)});
        // Created anew in each round, so the messages examined below belong to this case alone.
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AIEnhancement"));
        QString shown;
        try {
            enhance(subject, failureCase.provider);
            ADD_FAILURE() << "no error";
        } catch (const AIEnhancementError& error) {
            EXPECT_EQ(error.errorCase(), failureCase.expected == Expected::apiError
                                             ? AIEnhancementError::Case::apiError
                                             : AIEnhancementError::Case::invalidResponse);
            // The check above maps every case other than apiError to invalidResponse, so a body
            // that is no JSON would slip through it if it ended in this handler.
            EXPECT_NE(failureCase.expected, Expected::notJson);
            shown = error.message();
            EXPECT_EQ(shown, failureCase.message);
        } catch (const JsonReadError& error) {
            EXPECT_EQ(failureCase.expected, Expected::notJson);
            EXPECT_EQ(error.errorCase(), JsonReadError::Case::notJson);
            shown = error.description();
        }
        EXPECT_FALSE(shown.contains(QString::fromStdString(secretBody)));
        EXPECT_FALSE(shown.contains(apiKey));

        const QString provider = toRawValue(failureCase.provider);
        // Gathered over all messages, because the request itself is logged as well. The status
        // line must appear for a rejected status and must not appear when the status was 200 and
        // only the body was unusable.
        bool loggedStatus = false;
        for (const auto& [type, text] : log.messages()) {
            EXPECT_FALSE(text.contains(QString::fromStdString(secretBody))) << text.toStdString();
            EXPECT_FALSE(text.contains(apiKey)) << text.toStdString();
            loggedStatus =
                loggedStatus || (type == QtCriticalMsg &&
                                 text == QStringLiteral("AI API error from %1: HTTP %2")
                                             .arg(provider, QString::number(failureCase.status)));
        }
        EXPECT_EQ(loggedStatus, failureCase.expected == Expected::apiError);
    }
}

TEST_F(AIEnhancementEngineTest, EachRequestIsLoggedWithProviderAndModel) {
    AIEnhancementEngine subject = engine();
    acknowledge(AIProvider::xai);
    harness_.server.script("POST", pathOf(AIProvider::xai),
                           {LoopbackProviderServer::json(answerCarrying(AIProvider::xai, "Ok."))});
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AIEnhancement"));
    enhance(subject, AIProvider::xai);
    const auto messages = log.messages();
    // Exactly one message for a successful call, so neither the prompt nor the reply may add a
    // line of its own under this category.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].first, QtInfoMsg);
    // The call names no model, so the log must show the default that was filled in, not a blank.
    EXPECT_EQ(messages[0].second, "AI enhancement: provider=xAI (Grok), model=grok-2-latest");
}

TEST_F(AIEnhancementEngineTest, AReplyThatStallsTimesOutAfterThirtySecondsWithoutProgress) {
    EXPECT_EQ(ChatCompletionRequest{}.timeout, 30s);
    struct StallCase {
        std::string label;
        AIProvider provider;
        LoopbackProviderServer::Answer answer;
    };
    // Nothing in this test opens the gate called "never", so the request arrives but its answer
    // does not begin.
    LoopbackProviderServer::Answer headNeverComes = LoopbackProviderServer::json("{}");
    headNeverComes.headGate = "never";
    LoopbackProviderServer::Answer bodyNeverEnds;
    // Joined together, the two pieces would be a valid Anthropic answer. The shut gate keeps the
    // body incomplete although the head is sent, so the limit has to cover the body as well as the
    // wait for the head.
    bodyNeverEnds.chunks = {R"({"content":[{"type":"text",)", R"("text":"late"}]})"};
    bodyNeverEnds.bodyGates = {{0, "never"}};
    bodyNeverEnds.contentType = LoopbackProviderServer::uncompressedType;
    const StallCase cases[] = {
        {"the head never comes", AIProvider::openAI, headNeverComes},
        {"the body never ends", AIProvider::anthropic, bodyNeverEnds},
    };
    AIEnhancementEngine subject = engine();
    for (const StallCase& stall : cases) {
        SCOPED_TRACE(stall.label);
        acknowledge(stall.provider);
        harness_.server.script("POST", pathOf(stall.provider), {stall.answer});
        // Taken before the task starts, because the server's count carries over from the first
        // case to the second.
        const std::size_t before = harness_.server.requestCount();
        QCoro::Task<QString> running =
            subject.enhance(transcript, rewritingMode(), context_, stall.provider, std::nullopt,
                            std::nullopt, apiKey, consent_);
        // When the head comes, the idle time starts once the client has it.
        ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] {
            return harness_.server.requestCount() > before &&
                   (stall.answer.headGate.has_value() ||
                    dantrel::test::aRunningReplyHasHead(harness_.network));
        }));

        // Stops one millisecond short of the limit: after 29.999 s the task must still be pending,
        // and the further 1 ms brings it to exactly 30 s. Processing events in between gives a
        // timer that fired too early the chance to finish the task and so be noticed.
        harness_.clock.advance(30s - 1ms);
        QCoreApplication::processEvents();
        EXPECT_FALSE(running.isReady());
        harness_.clock.advance(1ms);
        try {
            dantrel::test::runTask(std::move(running));
            ADD_FAILURE() << "no timeout";
        } catch (const NetworkError& error) {
            EXPECT_EQ(error.errorCode(), NetworkError::Code::timedOut);
            // Besides its own code, the error reports the domain and number that Apple's
            // Foundation uses for a timed-out URL request.
            EXPECT_EQ(error.domain(), "NSURLErrorDomain");
            EXPECT_EQ(error.code(), -1001);
        }
    }
}

TEST_F(AIEnhancementEngineTest, ARefusedConnectionIsANetworkError) {
    // Both request styles are tried against an origin that accepts no connection. The error has to
    // reach the caller as a NetworkError and not wrapped in an AIEnhancementError, which this test
    // would not catch.
    AIEnhancementEngine subject = engine(LoopbackProviderServer::closedOrigin());
    for (const AIProvider provider : {AIProvider::openAI, AIProvider::anthropic}) {
        acknowledge(provider);
        try {
            enhance(subject, provider);
            ADD_FAILURE() << "no error";
        } catch (const NetworkError& error) {
            EXPECT_EQ(error.errorCode(), NetworkError::Code::cannotConnectToHost);
        }
    }
}

TEST_F(AIEnhancementEngineTest, AnAddressThatFormsNoUrlFailsWithoutARequest) {
    // A blank inside the host keeps the text from forming a URL. The two providers report it
    // differently: the message for Ollama quotes the full address with its path, the one for
    // Anthropic quotes none.
    harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL,
                                 QStringLiteral("http://local host:11434"));
    AIEnhancementEngine subject = engine(QStringLiteral("https://api anthropic.com"));
    // Without this the Anthropic call would end in a consent error before its address mattered.
    // Ollama needs no consent.
    acknowledge(AIProvider::anthropic);
    try {
        enhance(subject, AIProvider::ollama);
        ADD_FAILURE() << "no error";
    } catch (const AIEnhancementError& error) {
        EXPECT_EQ(error.message(), "AI enhancement failed: Invalid API URL: http://local "
                                   "host:11434/v1/chat/completions");
    }
    try {
        enhance(subject, AIProvider::anthropic);
        ADD_FAILURE() << "no error";
    } catch (const AIEnhancementError& error) {
        EXPECT_EQ(error.message(), "AI enhancement failed: Invalid Anthropic API URL");
    }
}

TEST_F(AIEnhancementEngineTest, OnlyHttpAddressesAreEverContacted) {
    // The trailing "#" turns whatever path is appended into a fragment, so the address still names
    // a local file. It is a well-formed URL, unlike those in the previous test, and must be
    // refused for its scheme.
    harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL,
                                 QStringLiteral("file:///etc/passwd#"));
    AIEnhancementEngine subject = engine();
    try {
        enhance(subject, AIProvider::ollama);
        ADD_FAILURE() << "no error";
    } catch (const NetworkError& error) {
        EXPECT_EQ(error.errorCode(), NetworkError::Code::unsupportedURL);
    }
}

TEST_F(AIEnhancementEngineTest, AStopRequestEndsTheRequestAsCancelled) {
    AIEnhancementEngine subject = engine();
    acknowledge(AIProvider::openAI);
    LoopbackProviderServer::Answer stalled = LoopbackProviderServer::json("{}");
    stalled.headGate = "never";
    harness_.server.script("POST", pathOf(AIProvider::openAI), {stalled});
    std::stop_source stop;
    QCoro::Task<QString> running =
        subject.enhance(transcript, rewritingMode(), context_, AIProvider::openAI, std::nullopt,
                        std::nullopt, apiKey, consent_, stop.get_token());
    // Waits until the server has the request, so that the stop meets a reply in progress and not a
    // task that has sent nothing yet.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return harness_.server.requestCount() == 1; }));
    stop.request_stop();
    EXPECT_THROW(dantrel::test::runTask(std::move(running)), CancellationError);
    // The task can end while its reply still waits to be destroyed, so the event loop may need
    // further turns before every reply is released.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return harness_.allRepliesReleased(); }));
}

// The system prompt.

TranscriptionMode promptMode(const QString& prompt) {
    // Starts from the rewriting mode and clears its examples, hints and output language, so an
    // expected prompt holds only what the test itself puts in.
    TranscriptionMode mode = rewritingMode();
    mode.aiPrompt = prompt;
    mode.examples.clear();
    mode.promptHints.reset();
    mode.outputLanguage.reset();
    return mode;
}

TEST(AIEnhancementEngineSystemPromptTests, PartsComeInOrderSeparatedByBlankLines) {
    const QString integrity = AIEnhancementEngine::integrityInstruction;
    EXPECT_TRUE(integrity.startsWith("Do not add new content"));
    EXPECT_TRUE(integrity.contains(u"transcript — fix filler words"));

    // The instruction and the hints are trimmed, but the examples are kept to the letter: "  Clean
    // this up.\n" becomes "Clean this up.", while " so yeah " and "Yes. " keep their blanks in the
    // expected text.
    TranscriptionMode full = promptMode(QStringLiteral("  Clean this up.\n"));
    full.outputLanguage = QStringLiteral("de");
    full.promptHints = QStringLiteral(" Use bullets. \n");
    full.examples = {{QStringLiteral("uh hi"), QStringLiteral("Hi.")},
                     {QStringLiteral(" so yeah "), QStringLiteral("Yes. ")}};
    const AIContext context = contextOf(QStringLiteral("Code"), QStringLiteral("x = 1"));
    // Comparing the whole string pins the order as well: instruction, integrity text, language,
    // app profile, hints, examples, context. Moving a part or changing the blank line between two
    // parts fails here.
    EXPECT_EQ(AIEnhancementEngine::buildSystemPrompt(full, context, AppContextProfile::technical),
              "Clean this up.\n\n" + integrity +
                  "\n\nOutput language: German. Write your entire response in German."
                  "\n\nApp profile: Technical\n" +
                  instructions(AppContextProfile::technical) +
                  "\n\nAdditional hints:\nUse bullets."
                  "\n\nExamples:\nExample 1\nInput:\nuh hi\nOutput:\nHi.\n\n"
                  "Example 2\nInput:\n so yeah \nOutput:\nYes. "
                  "\n\nContext:\nActive application: Code\nSelected text: x = 1");

    struct PromptCase {
        std::string label;
        TranscriptionMode mode;
        AIContext context;
        QString expected;
    };
    TranscriptionMode unknownLanguage = promptMode(QStringLiteral("P"));
    unknownLanguage.outputLanguage = QStringLiteral("xx");
    TranscriptionMode blankHints = promptMode(QStringLiteral("P"));
    blankHints.promptHints = QStringLiteral(" \n ");
    // A dropped part must take its separator with it, so a blank instruction leaves the integrity
    // text alone with no empty line in front. The code "xx" has no language name to show and
    // appears as "XX". An empty application name still opens the context part, but its line ends
    // at the colon, without the blank that "Active application: Code" has.
    const PromptCase cases[] = {
        {"a blank instruction is dropped", promptMode(QStringLiteral("   ")), {}, integrity},
        {"an unknown language is upper-cased",
         unknownLanguage,
         {},
         "P\n\n" + integrity + "\n\nOutput language: XX. Write your entire response in XX."},
        {"blank hints are dropped", blankHints, {}, "P\n\n" + integrity},
        {"an empty application name still counts", promptMode(QStringLiteral("P")),
         contextOf(QString()), "P\n\n" + integrity + "\n\nContext:\nActive application:"},
    };
    for (const PromptCase& promptCase : cases) {
        SCOPED_TRACE(promptCase.label);
        EXPECT_EQ(AIEnhancementEngine::buildSystemPrompt(promptCase.mode, promptCase.context,
                                                         std::nullopt),
                  promptCase.expected);
    }
}

} // namespace
} // namespace velmora
