/*
 * Runs the enhancer of an AppState against a loopback HTTP server and checks two results: the text
 * handed back and the outcome published on the state. Tests script the server's answers per
 * provider path, store keys and preferences through the harness, build the state, then call the
 * fixture's helper, which runs the coroutine to its end. A returned original means the rewrite was
 * not used, and the outcome tells whether that was a failure, a skip or a local clean-up. Request
 * counts show whether the provider was contacted at all, which the text alone cannot prove.
 */
#include "AppStateHarness.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace {
namespace appStateEnhancementTests {

using namespace std::chrono_literals;
using dantrel::test::runTask;
using Case = EnhancementOutcome::Case;
using Server = test::LoopbackProviderServer;

// The two strings differ in more than case, so an equality check tells which one came back. The
// rewrite drops "um" but keeps the other words, which lets it pass the check that rejects output
// unlike a transcript.
const QString spoken = QStringLiteral("um so the meeting moved to thursday at three");
const QString rewrite = QStringLiteral("So the meeting moved to Thursday at three.");

std::string pathOf(AIProvider provider) {
    return test::languageModelPath(provider);
}

std::string answerCarrying(AIProvider provider, const QString& content) {
    return test::languageModelAnswer(provider, content);
}

// A rewriting mode that reads no context.
TranscriptionMode plainRewrite(std::optional<AIProvider> provider = std::nullopt) {
    // Starts from a complete built-in mode and overrides what matters here. With the three context
    // switches off, the app, selection and clipboard held by the harness cannot alter the request
    // or the note.
    TranscriptionMode mode = BuiltInModes::email();
    mode.aiEnabled = true;
    mode.aiPrompt = QStringLiteral("Tidy the transcript.");
    mode.useApplicationContext = false;
    mode.useSelectedTextContext = false;
    mode.useClipboardContext = false;
    // Without an argument the mode keeps whatever provider the built-in one carries.
    if (provider) {
        mode.aiProvider = toRawValue(*provider);
    }
    return mode;
}

// Owns the harness and the loopback server binding. Creating the state is left to each test, so
// that preferences, keys and stores can be set beforehand.
class AppStateEnhancementTest : public testing::Test {
protected:
    AppStateEnhancementTest() : server_(harness_.useLanguageModelServer()) {}

    AppState& makeState() { return harness_.makeState(); }

    void useCloudProvider(AIProvider provider) { harness_.useAIProvider(provider); }

    // Scripts POST answers for one provider's path. A later call for the same path takes over from
    // the earlier one, and a single answer serves several requests: one 500 is enough for two
    // failing calls in the circuit test.
    void answer(AIProvider provider, std::vector<Server::Answer> answers) {
        server_.script("POST", pathOf(provider), std::move(answers));
    }

    // Needs makeState() to have run, because it goes through harness_.state. The session ids are
    // passed on in the order live, file; leaving both empty ties the call to no session, and its
    // outcome is then published.
    QString enhance(const QString& text, const TranscriptionMode& mode,
                    std::optional<quint64> liveSession = std::nullopt,
                    std::optional<quint64> fileSession = std::nullopt) {
        return runTask(
            harness_.state->enhancer().enhanceWithAI(text, mode, {liveSession, fileSession}));
    }

    // Counts by path, so requests made to another provider's path do not disturb the number.
    std::size_t requestsTo(AIProvider provider) const {
        std::size_t count = 0;
        for (const auto& request : server_.requests()) {
            count += request.path == pathOf(provider) ? 1 : 0;
        }
        return count;
    }

    // Must stay declared before server_: members are initialised in declaration order, and the
    // constructor obtains the server reference from this harness.
    test::AppStateHarness harness_;
    Server& server_;
};

TEST_F(AppStateEnhancementTest, AcceptedRewriteOfEachApiIsUsedAndNoted) {
    for (const AIProvider provider :
         {AIProvider::openAI, AIProvider::anthropic, AIProvider::ollama}) {
        SCOPED_TRACE(toRawValue(provider).toStdString());
        // The local server is reached without a stored key, so only the two cloud providers need
        // this setup.
        if (provider != AIProvider::ollama) {
            useCloudProvider(provider);
        }
        answer(provider, {Server::json(answerCarrying(provider, rewrite))});
        AppState& state = makeState();

        EXPECT_EQ(enhance(spoken, plainRewrite(provider)), rewrite);
        EXPECT_EQ(state.lastEnhancementOutcome(),
                  (EnhancementOutcome{Case::success, QStringLiteral("AI refinement applied")}));
        // Drops this pass's key so that the next provider has to work with its own and cannot be
        // served by a leftover one.
        harness_.removeKeys();
    }
}

TEST_F(AppStateEnhancementTest, NoteNamesTheContextSentAndTheProfile) {
    useCloudProvider(AIProvider::openAI);
    harness_.defaults->setString(AppPreferencesKeys::defaultAIProvider,
                                 toRawValue(AIProvider::openAI));
    harness_.defaults->setBoolean(AppPreferencesKeys::automaticAppProfiles, true);
    // The app name ends up in the note, while the last field, "general", does not. "Casual" is set
    // nowhere in this test; it comes from the automatic profile switched on above.
    harness_.frontmost(FrontmostAppContext{4242, QStringLiteral("com.slack.Slack"),
                                           QStringLiteral("Slack"), QStringLiteral("general")});
    harness_.desktop->current.selectedText = QStringLiteral("old line");
    answer(AIProvider::openAI, {Server::json(answerCarrying(AIProvider::openAI, rewrite))});
    AppState& state = makeState();

    // The clipboard switch is on but the clipboard holds no text.
    EXPECT_EQ(enhance(spoken, BuiltInModes::smart()), rewrite);
    EXPECT_EQ(state.lastEnhancementOutcome(),
              (EnhancementOutcome{Case::success,
                                  QStringLiteral("AI used: Slack, selected text, Casual")}));

    // The state is not rebuilt, so this passes only if the clipboard is read at the time of the
    // call. Its entry goes between the selected text and the profile.
    harness_.pasteboard->setString(QStringLiteral("copied"));
    EXPECT_EQ(enhance(spoken, BuiltInModes::smart()), rewrite);
    EXPECT_EQ(state.lastEnhancementOutcome()->note,
              QStringLiteral("AI used: Slack, selected text, clipboard, Casual"));
}

TEST_F(AppStateEnhancementTest, ProviderFailuresKeepTheOriginalText) {
    struct Failure {
        const char* name;
        Server::Answer answer;
        QString note;
    };
    const QString engineFailed = QStringLiteral("AI enhancement failed — kept your original text");
    // The first three answers are unusable as responses and share one note. The last is a
    // well-formed response whose text has no word in common with the spoken sentence, so it is
    // rejected later, by the transcript check, with a note of its own.
    const Failure failures[] = {
        {"server error", Server::json(R"({"error":{"message":"boom"}})", 500), engineFailed},
        {"malformed JSON", Server::json("{\"choices\": ["), engineFailed},
        {"empty choice list", Server::json(R"({"choices":[]})"), engineFailed},
        {"a rewrite that is no transcript",
         Server::json(answerCarrying(AIProvider::openAI,
                                     QStringLiteral("Here is a poem about autumn leaves falling "
                                                    "softly over quiet hills and rivers today"))),
         QStringLiteral("AI output didn't look like a clean transcript — kept your original "
                        "text")},
    };
    useCloudProvider(AIProvider::openAI);
    AppState& state = makeState();
    // Failure and success alternate on one state. Two failures in a row would stop further
    // requests, and the third row would then report the provider as unavailable instead of its own
    // note.
    for (const Failure& failure : failures) {
        SCOPED_TRACE(failure.name);
        answer(AIProvider::openAI, {failure.answer});
        EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI)), spoken);
        EXPECT_EQ(state.lastEnhancementOutcome(), (EnhancementOutcome{Case::failed, failure.note}));
        // The provider stays available: every other call succeeds.
        answer(AIProvider::openAI, {Server::json(answerCarrying(AIProvider::openAI, rewrite))});
        EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI)), rewrite);
    }
}

// Only the key is stored here, without the fuller setup that useCloudProvider gives. A good answer
// is waiting on the server, so the unchanged text together with zero requests shows that the call
// was refused before anything was sent.
TEST_F(AppStateEnhancementTest, MissingConsentIsAnEngineFailure) {
    harness_.storeAIKey(AIProvider::openAI);
    answer(AIProvider::openAI, {Server::json(answerCarrying(AIProvider::openAI, rewrite))});
    AppState& state = makeState();

    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI)), spoken);
    EXPECT_EQ(state.lastEnhancementOutcome()->outcome, Case::failed);
    EXPECT_EQ(requestsTo(AIProvider::openAI), 0U);
}

TEST_F(AppStateEnhancementTest, OpenCircuitSkipsTheProviderForAMinute) {
    useCloudProvider(AIProvider::openAI);
    answer(AIProvider::openAI, {Server::json("{}", 500)});
    AppState& state = makeState();
    // Two failures in a row open the circuit. Both reach the server, which the count of 2 confirms
    // before the skipping is tested.
    enhance(spoken, plainRewrite(AIProvider::openAI));
    enhance(spoken, plainRewrite(AIProvider::openAI));
    ASSERT_EQ(requestsTo(AIProvider::openAI), 2U);

    // The third call leaves the count at 2, so the original text comes back without a request, and
    // the note names the provider instead of a failed engine.
    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI)), spoken);
    EXPECT_EQ(requestsTo(AIProvider::openAI), 2U);
    EXPECT_EQ(state.lastEnhancementOutcome(),
              (EnhancementOutcome{Case::failed,
                                  QStringLiteral("OpenAI unavailable — kept your original text")}));

    // The Smart mode cleans locally instead.
    enhance(spoken, BuiltInModes::smart());
    EXPECT_EQ(state.lastEnhancementOutcome()->outcome, Case::localSuccess);

    // The harness clock is moved by hand, so no real time passes. Exactly 60 seconds are enough
    // for the provider to be tried again, and the count goes from 2 to 3.
    harness_.clock.advance(60s);
    answer(AIProvider::openAI, {Server::json(answerCarrying(AIProvider::openAI, rewrite))});
    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI)), rewrite);
    EXPECT_EQ(requestsTo(AIProvider::openAI), 3U);
}

TEST_F(AppStateEnhancementTest, ProviderChoiceFallsBackToAKeyedProviderAndLogsIt) {
    useCloudProvider(AIProvider::openAI);
    answer(AIProvider::openAI, {Server::json(answerCarrying(AIProvider::openAI, rewrite))});
    AppState& state = makeState();
    // Has to exist before the call below, since it can only collect messages logged during its
    // lifetime.
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AppState"));

    // The mode asks for Anthropic, but only OpenAI has a key. The answer is scripted on OpenAI's
    // path, so getting the rewrite back proves which provider was used.
    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::anthropic)), rewrite);
    EXPECT_EQ(state.lastEnhancementOutcome()->outcome, Case::success);
    // Other messages may be logged too, so one exact match anywhere among them is enough.
    bool logged = false;
    for (const auto& [type, text] : log.messages()) {
        logged = logged ||
                 text == QStringLiteral("Falling back from Anthropic to OpenAI for AI enhancement");
    }
    EXPECT_TRUE(logged);
}

TEST_F(AppStateEnhancementTest, WithoutProviderOrKeyTheTextIsSkipped) {
    AppState& state = makeState();
    // No cloud key: the local server is only taken when asked for.
    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI)), spoken);
    EXPECT_EQ(state.lastEnhancementOutcome(),
              (EnhancementOutcome{Case::skipped, QStringLiteral("No provider configured")}));

    // Calling doEnhance with a provider bypasses the choice of one. The missing key is therefore
    // found at a later point and reported by provider name, not as "No provider configured".
    EXPECT_EQ(runTask(state.enhancer().doEnhance(spoken, plainRewrite(), AIProvider::openAI)),
              spoken);
    EXPECT_EQ(state.lastEnhancementOutcome(),
              (EnhancementOutcome{Case::skipped, QStringLiteral("No API key for OpenAI")}));
    EXPECT_TRUE(server_.requests().empty());
}

TEST_F(AppStateEnhancementTest, SmartModeFallsBackToTheForcedLocalCleanup) {
    // The user switched the plain clean-up off; the Smart mode's is forced on.
    harness_.defaults->setBoolean(QStringLiteral("removeFillerWords"), false);
    harness_.defaults->setBoolean(QStringLiteral("autoCapitalize"), false);
    harness_.defaults->setBoolean(QStringLiteral("autoPunctuate"), false);
    AppState& state = makeState();

    // Kept for the comparison at the end: the provider failure must give exactly the text produced
    // here without any provider.
    const QString cleaned = enhance(spoken, BuiltInModes::smart());
    EXPECT_EQ(
        state.lastEnhancementOutcome(),
        (EnhancementOutcome{Case::localSuccess, QStringLiteral("Smart cleaned text locally")}));
    EXPECT_FALSE(cleaned.contains(QStringLiteral("um ")));
    EXPECT_TRUE(cleaned.at(0).isUpper());
    EXPECT_TRUE(cleaned.endsWith(QLatin1Char('.')));
    // A time or a decimal ends no sentence.
    EXPECT_EQ(
        enhance(QStringLiteral("the 7.15 from platform 4 costs $4.99"), BuiltInModes::smart()),
        QStringLiteral("The 7.15 from platform 4 costs $4.99."));

    // A Smart mode whose provider answers badly ends the same way.
    useCloudProvider(AIProvider::openAI);
    answer(AIProvider::openAI, {Server::json("{}", 500)});
    TranscriptionMode smart = BuiltInModes::smart();
    smart.aiProvider = toRawValue(AIProvider::openAI);
    // The same 500 that fails a plain rewriting mode ends as a local success here, because the
    // Smart mode has a clean-up to fall back on.
    EXPECT_EQ(enhance(spoken, smart), cleaned);
    EXPECT_EQ(state.lastEnhancementOutcome()->outcome, Case::localSuccess);
}

TEST_F(AppStateEnhancementTest, OutcomeOfASupersededSessionIsNotPublished) {
    useCloudProvider(AIProvider::openAI);
    answer(AIProvider::openAI, {Server::json(answerCarrying(AIProvider::openAI, rewrite))});
    AppState& state = makeState();
    const quint64 live = state.recording().liveTranscriptionSessionGate().beginSession();
    const quint64 file =
        state.fileTranscriptionJobs().fileTranscriptionSessionGate().beginSession();
    // A marker outcome: if a superseded call published anything, this note would be overwritten.
    state.setLastEnhancementOutcome(EnhancementOutcome{Case::skipped, QStringLiteral("newer")});

    // Makes the live id stale. The caller still gets the rewrite; only the publishing is held
    // back.
    state.recording().liveTranscriptionSessionGate().invalidate();
    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI), live), rewrite);
    EXPECT_EQ(state.lastEnhancementOutcome()->note, QStringLiteral("newer"));

    state.fileTranscriptionJobs().fileTranscriptionSessionGate().invalidate();
    // The live id is left empty so that the file gate alone decides.
    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::openAI), std::nullopt, file), rewrite);
    EXPECT_EQ(state.lastEnhancementOutcome()->note, QStringLiteral("newer"));

    // The counter-check: with a current id the same call does publish, so the silence above came
    // from the stale ids.
    const quint64 current = state.recording().liveTranscriptionSessionGate().beginSession();
    enhance(spoken, plainRewrite(AIProvider::openAI), current);
    EXPECT_EQ(state.lastEnhancementOutcome()->outcome, Case::success);
}

TEST_F(AppStateEnhancementTest, UnreachableLocalServerKeepsTheText) {
    // Set before the state is built, so the call goes to this address and not to the scripted
    // server. The expected outcome is failed, not skipped, because a provider was chosen and
    // tried.
    harness_.defaults->setString(AppPreferencesKeys::ollamaBaseURL,
                                 QStringLiteral("http://127.0.0.1:9"));
    AppState& state = makeState();
    EXPECT_EQ(enhance(spoken, plainRewrite(AIProvider::ollama)), spoken);
    EXPECT_EQ(state.lastEnhancementOutcome()->outcome, Case::failed);
}

} // namespace appStateEnhancementTests
} // namespace
} // namespace velmora
