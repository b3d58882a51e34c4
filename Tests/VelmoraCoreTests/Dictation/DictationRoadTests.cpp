// One dictation's road in the core: the stop, the real clean-up, the mode's
// routing and the delivery, wired from the core's dictation operations as
// the application wires them, judged by what the user gets: the text pasted
// (with which chord, into which window), the library record and the running
// notes file.

#include "Dictation/DictationRoadFixture.h"
#include "Enhancement/LanguageModelAnswers.h"
#include "Support/EventLoopWait.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace velmora {
namespace {
namespace dictationRoadTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;
using test::DictationRoadFixture;
using Paste = DictationRoadFixture::Paste;
using Server = test::LoopbackProviderServer;
using Target = TextInsertionTargetSnapshot;
using Keys = AppPreferencesKeys;

const FrontmostAppContext textEditor{4242, QStringLiteral("org.gnome.TextEditor"),
                                     QStringLiteral("Text Editor"), QStringLiteral("notes.txt")};
const FrontmostAppContext terminal{5151, QStringLiteral("org.gnome.Terminal"),
                                   QStringLiteral("Terminal"), std::nullopt};

// The generated model hears " hello"; the user's replacement turns it into
// a phrase the clean-up then capitalises and ends.
const char* const replacements = R"({"hello":"see you on thursday"})";
const QString cleanedUp = QStringLiteral("See you on thursday.");
const QString rewritten = QStringLiteral("See you on Thursday!");

// The built-in Email mode made to rewrite without reading any context,
// asking the local Ollama server (the loopback server here).
TranscriptionMode ollamaRewrite() {
    TranscriptionMode mode = BuiltInModes::email();
    mode.aiEnabled = true;
    mode.aiPrompt = QStringLiteral("Tidy the transcript.");
    mode.useApplicationContext = false;
    mode.useSelectedTextContext = false;
    mode.useClipboardContext = false;
    mode.aiProvider = toRawValue(AIProvider::ollama);
    return mode;
}

class DictationRoadTest : public testing::Test {
protected:
    DictationRoadTest() {
        road_.defaults->setData(Keys::customReplacements, replacements);
        road_.buildOwner();
    }

    // Records a second of speech with application in front when the
    // microphone starts.
    void record(const std::optional<FrontmostAppContext>& application = textEditor) {
        road_.frontmost(application);
        ASSERT_NO_FATAL_FAILURE(road_.startRecording());
        road_.speak(1.0);
    }

    // Stops and waits for the road to end in a shown phase.
    void stopAndSettle() {
        ASSERT_NO_FATAL_FAILURE(road_.stopRecording());
        ASSERT_TRUE(road_.waitUntilSettled());
        ASSERT_EQ(road_.shownState, RecordingState::complete())
            << road_.shownState.failure()
                   .value_or(RecordingFailure::noSpeechDetected())
                   .message()
                   .toStdString();
    }

    // The finished dictation's feedback goes, counting down on the manual
    // clock (a copy's stays longest, 8 s), and with it the dictation's work.
    void returnToIdle() {
        const auto done = [&] {
            return road_.shownState == RecordingState::idle() && road_.transcriptionEnded();
        };
        for (int step = 0; step < 100 && !done(); ++step) {
            road_.clock.advance(FeedbackDismissal::step);
            DictationRoadFixture::settle();
        }
        ASSERT_TRUE(done());
    }

    // Rewrites go to the loopback server, answered with text; an answer
    // behind a gate waits until the test opens it.
    void answerRewrites(const QString& text, std::optional<std::string> gate = std::nullopt) {
        Server::Answer answer = Server::json(test::languageModelAnswer(AIProvider::ollama, text));
        answer.headGate = std::move(gate);
        road_.languageModelServer.script("POST", test::languageModelPath(AIProvider::ollama),
                                         {answer});
        road_.modes->updateMode(ollamaRewrite());
        road_.modes->setActiveMode(ollamaRewrite());
    }

    DictationRoadFixture road_;
};

// The text is pasted into the application in front when the recording
// started: with that application's chord, after bringing it back when this
// program took the front meanwhile, and only left on the clipboard when
// another application took it.
TEST_F(DictationRoadTest, AStandardDictationIsCleanedUpPastedFiledAndPublished) {
    struct Case {
        const char* name;
        FrontmostAppContext atStart;
        std::optional<FrontmostAppContext> atDelivery; // none: this program
        std::vector<Paste> pastes;
    };
    const Target editor = Target::fromFrontmostApp(textEditor);
    const Case cases[] = {
        {"the editor stays in front",
         textEditor,
         textEditor,
         {{SyntheticKeystroke::controlV, cleanedUp, std::nullopt}}},
        {"this program's window came in front",
         textEditor,
         std::nullopt,
         {{SyntheticKeystroke::controlV, cleanedUp, editor}}},
        {"a terminal keeps its own chord",
         terminal,
         terminal,
         {{SyntheticKeystroke::controlShiftV, cleanedUp, std::nullopt}}},
        {"another application took the front", textEditor, terminal, {}},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        const qsizetype filed = road_.storedRecords().size();
        road_.pastes.clear();
        road_.published.clear();
        road_.pasteboard->setString(QStringLiteral("earlier"));
        ASSERT_NO_FATAL_FAILURE(record(example.atStart));
        if (example.atDelivery) {
            road_.frontmost(example.atDelivery);
        } else {
            road_.frontmostIsThisProgram();
        }

        ASSERT_NO_FATAL_FAILURE(stopAndSettle());
        // The keystroke goes out once the clipboard has settled, long before
        // the feedback goes.
        ASSERT_NO_FATAL_FAILURE(returnToIdle());

        EXPECT_EQ(road_.pastes, example.pastes);
        if (example.pastes.empty()) {
            EXPECT_EQ(road_.pasteboard->string(), cleanedUp);
        }
        EXPECT_EQ(road_.published, std::vector{cleanedUp});
        const QList<TranscriptionRecord> records = road_.storedRecords();
        ASSERT_EQ(records.size(), filed + 1);
        EXPECT_EQ(records.back().text, cleanedUp);
        EXPECT_EQ(records.back().backend, QStringLiteral("Whisper"));
        EXPECT_FALSE(records.back().isAIEnhanced);
    }
}

TEST_F(DictationRoadTest, WithRunningNotesOnTheTextGoesToTheNotesFileAndIsNotPasted) {
    road_.preferences.setRunningNotesEnabled(true);
    road_.preferences.setRunningNotesFilePath(
        QString::fromStdString(road_.runningNotesFile().string()));
    ASSERT_NO_FATAL_FAILURE(record());

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    ASSERT_NO_FATAL_FAILURE(returnToIdle());

    EXPECT_TRUE(road_.runningNotesText().contains(cleanedUp))
        << road_.runningNotesText().toStdString();
    EXPECT_TRUE(road_.pastes.empty());
    EXPECT_NE(road_.pasteboard->string(), cleanedUp);
    EXPECT_EQ(road_.completionDetail, StandardTranscriptionOutputCoordinator::runningNotesDetail);
    ASSERT_EQ(road_.storedRecords().size(), 1);
    EXPECT_EQ(road_.storedRecords().front().text, cleanedUp);
}

TEST_F(DictationRoadTest, ARewritingModePastesTheRewrite) {
    answerRewrites(rewritten);
    ASSERT_NO_FATAL_FAILURE(record());

    ASSERT_NO_FATAL_FAILURE(stopAndSettle());
    ASSERT_NO_FATAL_FAILURE(returnToIdle());

    EXPECT_EQ(road_.pastes,
              (std::vector<Paste>{{SyntheticKeystroke::controlV, rewritten, std::nullopt}}));
    EXPECT_EQ(road_.published, std::vector{rewritten});
    const QList<TranscriptionRecord> records = road_.storedRecords();
    ASSERT_EQ(records.size(), 1);
    EXPECT_EQ(records.front().text, rewritten);
    EXPECT_TRUE(records.front().isAIEnhanced);
    // What the model was asked to rewrite is the cleaned-up text.
    ASSERT_EQ(road_.languageModelServer.requests().size(), 1U);
    EXPECT_NE(road_.languageModelServer.requests().front().body.find(cleanedUp.toStdString()),
              std::string::npos);
}

// A dictation whose session is dropped (a cancel) or whose owner goes while
// its rewrite is on its way delivers nothing once the rewrite comes, and
// files nothing; an owner gone before the transcription even ran changes
// nothing either.
TEST_F(DictationRoadTest, ADictationCancelledOrOrphanedOnItsWayDeliversNothing) {
    enum class Interruption { sessionDropped, ownerExpired, ownerDestroyed };
    struct Case {
        const char* name;
        Interruption interruption;
        bool whileRewriting;
    };
    const Case cases[] = {
        {"cancelled while rewriting", Interruption::sessionDropped, true},
        {"the owner's token expires while rewriting", Interruption::ownerExpired, true},
        {"the owner goes while rewriting", Interruption::ownerDestroyed, true},
        {"the owner's token expires at the stop", Interruption::ownerExpired, false},
        {"the owner goes at the stop", Interruption::ownerDestroyed, false},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        road_.buildOwner();
        road_.pastes.clear();
        road_.published.clear();
        road_.pasteboard->setString(QStringLiteral("earlier"));
        const std::size_t asked = road_.languageModelServer.requestCount();
        const std::string gate = example.name;
        answerRewrites(rewritten, gate);
        ASSERT_NO_FATAL_FAILURE(record());

        ASSERT_NO_FATAL_FAILURE(road_.stopRecording());
        if (example.whileRewriting) {
            ASSERT_TRUE(runEventLoopUntil(
                [&] { return road_.languageModelServer.requestCount() > asked; }, 60s));
        }
        switch (example.interruption) {
        case Interruption::sessionDropped:
            road_.invalidateSession();
            break;
        case Interruption::ownerExpired:
            road_.expireOwner();
            break;
        case Interruption::ownerDestroyed:
            road_.destroyOwner();
            break;
        }
        road_.languageModelServer.openGate(gate);
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return road_.transcriptionEnded() && road_.languageModelRequestsLetGo(); }, 60s));
        // Long enough for any keystroke that was planned to go out.
        road_.clock.advance(1s);
        DictationRoadFixture::settle();

        EXPECT_TRUE(road_.pastes.empty());
        EXPECT_EQ(road_.pasteboard->string(), QStringLiteral("earlier"));
        EXPECT_TRUE(road_.published.empty());
        EXPECT_TRUE(road_.storedRecords().isEmpty());
        if (!example.whileRewriting) {
            EXPECT_EQ(road_.languageModelServer.requestCount(), asked);
        }
        if (example.interruption == Interruption::ownerDestroyed) {
            // The rewrite that came back found its enhancer gone and told
            // nobody: no note about it is shown.
            EXPECT_FALSE(road_.lastEnhancementOutcome.has_value());
        }
    }
}

} // namespace dictationRoadTests
} // namespace
} // namespace velmora
