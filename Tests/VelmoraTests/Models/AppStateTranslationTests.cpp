/*
 * Runs the translator of an AppState against a loopback HTTP server that plays the language model
 * providers, and checks the strategy it plans, the text it returns and the requests that reach the
 * server. The tests write preferences and keys through the harness, script the server's answers,
 * and drive the translator's coroutines to their end with runTask. Harness and server belong to
 * one fixture object, so a test sees its own requests and settings and not those of another test.
 */
#include "AppStateHarness.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/AIEnhancementError.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::runTask;
using Server = test::LoopbackProviderServer;
using Strategy = TranslationStrategy;

// Answers for the local server are scripted under this path too, so the tests of OpenAI and of
// Ollama differ in settings and keys, not in the route.
const std::string chatPath = "/v1/chat/completions";

// Wraps the content in OpenAI's answer format, which the tests also use for what the local server
// sends back.
std::string chatAnswer(const QString& content) {
    return test::languageModelAnswer(AIProvider::openAI, content);
}

// Relies on the system message coming first in the request. A body that is not JSON or has no
// messages gives an empty array and so a null string, which makes the prompt check fail instead of
// reading past the end.
QString systemPromptOf(const Server::ReceivedRequest& request) {
    const QJsonArray messages =
        QJsonDocument::fromJson(QByteArray::fromStdString(request.body))["messages"].toArray();
    return messages.isEmpty() ? QString() : messages.first()["content"].toString();
}

// The flag sets both the AI switch and the prompt. With it false the mode merely names an output
// language, so a separate translation step has to produce that language.
TranscriptionMode modeWriting(const QString& language, bool rewrites) {
    TranscriptionMode mode = BuiltInModes::voice();
    mode.aiEnabled = rewrites;
    mode.aiPrompt = rewrites ? QStringLiteral("Tidy.") : QString();
    mode.outputLanguage = language;
    return mode;
}

class AppStateTranslationTest : public testing::Test {
protected:
    AppStateTranslationTest() : server_(harness_.useLanguageModelServer()) {
        harness_.defaults->setString(AppPreferencesKeys::selectedLanguage, QStringLiteral("en"));
    }

    void translationSetting(bool enabled, const QString& target) {
        harness_.defaults->setBoolean(AppPreferencesKeys::translationEnabled, enabled);
        harness_.defaults->setString(AppPreferencesKeys::translationTargetLanguage, target);
    }

    // Selects a cloud backend so that the translation step is left to a provider. With local
    // Whisper and an English target, the same step returns its input and sends nothing.
    AppState& cloudState() {
        AppState& state = harness_.makeState();
        state.setSelectedBackend(TranscriptionBackend::cloudOpenAI);
        return state;
    }

    // Must stay declared before server_: members are initialised in declaration order, and the
    // constructor obtains the server reference from the harness.
    test::AppStateHarness harness_;
    Server& server_;
};

TEST_F(AppStateTranslationTest, PlanFollowsTheModeOrTheSettings) {
    struct Plan {
        const char* name;
        bool settingOn;
        QString settingTarget;
        std::optional<TranscriptionMode> mode;
        std::optional<QString> detected;
        Strategy expected;
    };
    // No cloud key is stored here, so the AI plans all name Ollama. A rewriting mode yields no
    // plan even with the setting on, while a plain mode's "fr" beats both the setting's "de" and
    // its off switch. Target "FR" against detected "fr " counts as equal, so case and the trailing
    // blank do not matter. Targets "auto" and "" both become "en", which still differs from the
    // detected "fr".
    const Plan plans[] = {
        {"a rewriting mode writes the language itself", true, "de", modeWriting("fr", true),
         std::nullopt, Strategy::none()},
        {"a plain mode's language wins over the switched-off setting", false, "de",
         modeWriting("fr", false), std::nullopt, Strategy::ai(AIProvider::ollama, "fr")},
        {"setting off", false, "de", std::nullopt, std::nullopt, Strategy::none()},
        {"setting on", true, "de", std::nullopt, std::nullopt,
         Strategy::ai(AIProvider::ollama, "de")},
        {"already in the target", true, "FR", std::nullopt, QStringLiteral("fr "),
         Strategy::none()},
        {"automatic target means English", true, "auto", std::nullopt, QStringLiteral("fr"),
         Strategy::ai(AIProvider::ollama, "en")},
        {"empty target means English", true, "", std::nullopt, QStringLiteral("fr"),
         Strategy::ai(AIProvider::ollama, "en")},
    };
    // One state serves all the rows while the settings change under it, so the rows pass only if
    // the translator reads the preferences at planning time and does not keep those from its
    // creation.
    AppState& state = cloudState();
    for (const Plan& plan : plans) {
        SCOPED_TRACE(plan.name);
        translationSetting(plan.settingOn, plan.settingTarget);
        EXPECT_EQ(state.translator().plannedTranslationStrategy(plan.detected, plan.mode),
                  plan.expected);
    }
}

TEST_F(AppStateTranslationTest, LocalWhisperTranslatesToEnglishItself) {
    translationSetting(true, QStringLiteral("en"));
    AppState& state = harness_.makeState();
    state.setSelectedBackend(TranscriptionBackend::whisperLocal);
    const QString text = QStringLiteral("bonjour tout le monde");
    EXPECT_EQ(runTask(state.translator().applyTranslationIfNeeded(text, QStringLiteral("fr"),
                                                                  std::nullopt)),
              text);
    // The French text comes back untouched although the setting is on, and the empty request list
    // shows that no provider was asked on the way.
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AppStateTranslationTest, PreferredKeyedProviderTranslatesWithTheTranslationPrompt) {
    harness_.useAIProvider(AIProvider::openAI);
    harness_.defaults->setString(AppPreferencesKeys::defaultAIProvider,
                                 toRawValue(AIProvider::openAI));
    translationSetting(true, QStringLiteral("fr"));
    server_.script("POST", chatPath, {Server::json(chatAnswer(QStringLiteral("Bonjour.")))});
    AppState& state = cloudState();

    EXPECT_EQ(runTask(state.translator().applyTranslationIfNeeded(QStringLiteral("Hello."),
                                                                  std::nullopt, std::nullopt)),
              QStringLiteral("Bonjour."));
    // An assertion that stops the test, because front() on an empty list would be undefined
    // behaviour in the checks below.
    ASSERT_EQ(server_.requests().size(), 1U);
    // The setting holds the code "fr" but the prompt must say "French", so this also covers
    // turning the code into a language name. Only the start is compared, which leaves the rest of
    // the prompt free to change.
    EXPECT_TRUE(systemPromptOf(server_.requests().front())
                    .startsWith(QStringLiteral("You are a translation assistant for dictated "
                                               "text.\nTranslate the user's transcription into "
                                               "French.")));
    EXPECT_EQ(server_.requests().front().header("Authorization"), "Bearer sk-test-key");
    // Translation publishes no enhancement outcome.
    EXPECT_EQ(state.lastEnhancementOutcome(), std::nullopt);
}

TEST_F(AppStateTranslationTest, WithoutCloudKeysTheLocalServerTranslates) {
    translationSetting(true, QStringLiteral("de"));
    server_.script("POST", chatPath, {Server::json(chatAnswer(QStringLiteral("Hallo.")))});
    AppState& state = cloudState();
    EXPECT_EQ(state.translator().availableTranslationProviders(),
              std::set<AIProvider>{AIProvider::ollama});
    EXPECT_EQ(runTask(state.translator().applyTranslationIfNeeded(QStringLiteral("Hello."),
                                                                  std::nullopt, std::nullopt)),
              QStringLiteral("Hallo."));
}

// A stored OpenAI key would normally be a reason to offer that provider; the local-only preference
// outranks it.
TEST_F(AppStateTranslationTest, LocalOnlyModeOffersOnlyTheLocalServer) {
    harness_.storeAIKey(AIProvider::openAI);
    harness_.defaults->setBoolean(AppPreferencesKeys::localOnlyMode, true);
    AppState& state = cloudState();
    EXPECT_EQ(state.translator().availableTranslationProviders(),
              std::set<AIProvider>{AIProvider::ollama});
}

TEST_F(AppStateTranslationTest, ErrorsReachTheCaller) {
    translationSetting(true, QStringLiteral("de"));
    AppState& state = cloudState();

    // Names Anthropic outright, bypassing the planning. This test stores no key for it, and the
    // failure must arrive as the typed enhancement error.
    EXPECT_THROW(runTask(state.translator().translate(QStringLiteral("Hello."),
                                                      QStringLiteral("de"), AIProvider::anthropic)),
                 AIEnhancementError);

    // Two ways a provider can fail: an HTTP 500, then a reply without that status whose choices
    // are empty. Both must throw; returning the original "Hello." would hide from the caller that
    // nothing was translated.
    server_.script("POST", chatPath, {Server::json("{}", 500)});
    EXPECT_THROW(runTask(state.translator().applyTranslationIfNeeded(QStringLiteral("Hello."),
                                                                     std::nullopt, std::nullopt)),
                 std::exception);
    server_.script("POST", chatPath, {Server::json(R"({"choices":[]})")});
    EXPECT_THROW(runTask(state.translator().applyTranslationIfNeeded(QStringLiteral("Hello."),
                                                                     std::nullopt, std::nullopt)),
                 std::exception);
}

TEST_F(AppStateTranslationTest, OverrideReplacesTheProviderCall) {
    translationSetting(true, QStringLiteral("de"));
    AppState& state = cloudState();
    // Planning still runs before the override, which is why it receives the target "de" and Ollama
    // as provider. The parameters are taken by value, so they live in the coroutine's own frame.
    state.translator().translationOverride = [](QString text, QString target,
                                                AIProvider provider) -> QCoro::Task<QString> {
        co_return text + QStringLiteral(" → ") + target + QStringLiteral(" / ") +
            toRawValue(provider);
    };
    EXPECT_EQ(runTask(state.translator().applyTranslationIfNeeded(QStringLiteral("Hi"),
                                                                  std::nullopt, std::nullopt)),
              QStringLiteral("Hi → de / Ollama (Local)"));
    EXPECT_TRUE(server_.requests().empty());
}

} // namespace
} // namespace velmora
