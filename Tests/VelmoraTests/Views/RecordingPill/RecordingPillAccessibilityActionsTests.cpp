/*
 * Checks the accessibility actions of the recording pill at two levels. A table test first asks
 * the plain function for the actions of a given state and compares the names in order. A fixture
 * then puts a real view over a harness-made application state and works it through Qt's
 * accessibility interface, by name, as a screen reader would. Its one test walks a single state
 * object from idle through recording, completion and error, so each step depends on the state the
 * step before it left behind.
 */
#include "Models/AppStateHarness.h"
#include "Velmora/Views/RecordingPill/RecordingPillAccessibilityActions.h"
#include "Velmora/Views/RecordingPill/RecordingPillView.h"
#include "Views/RecordingPill/GeneralPasteboardScope.h"

#include <QAccessible>
#include <QAccessibleActionInterface>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Handler = RecordingPillAccessibilityActions::Handler;

// Both error rows expect the same pair of names: the kind of failure does not change what is
// offered here, not even for noSpeechDetected.
TEST(RecordingPillAccessibilityActions, ActionsPerState) {
    // The insertion title is passed in by the caller, so the table uses the same string for the
    // input and for the expected name of the second action in the complete state.
    const QString insert = QStringLiteral("Insert transcription");
    struct Case {
        RecordingState state;
        QStringList names;
    };
    const Case cases[] = {
        {RecordingState::idle(), {}},
        {RecordingState::starting(), {QStringLiteral("Cancel recording startup")}},
        {RecordingState::recording(),
         {QStringLiteral("Pause recording"), QStringLiteral("Stop recording")}},
        {RecordingState::paused(),
         {QStringLiteral("Resume recording"), QStringLiteral("Stop recording")}},
        {RecordingState::processing(), {QStringLiteral("Cancel transcription")}},
        {RecordingState::complete(),
         {QStringLiteral("Copy transcription"), insert, QStringLiteral("Open Transcripts"),
          QStringLiteral("Dismiss recording display")}},
        {RecordingState::error(RecordingFailure::noSpeechDetected()),
         {QStringLiteral("Retry recording"), QStringLiteral("Dismiss recording display")}},
        {RecordingState::error(RecordingFailure::networkUnavailable()),
         {QStringLiteral("Retry recording"), QStringLiteral("Dismiss recording display")}},
    };
    for (const Case& example : cases) {
        // The trace shows the state as its enum number, which tells a failing row of the table
        // apart by state case.
        SCOPED_TRACE(static_cast<int>(example.state.stateCase()));
        QStringList names;
        for (const auto& action :
             RecordingPillAccessibilityActions::actions(example.state, insert)) {
            names << action.name;
        }
        // List equality also checks order and length, so "Stop recording" before "Pause recording"
        // would fail, as would an extra action.
        EXPECT_EQ(names, example.names);
    }
    // The insertion title is used as given.
    EXPECT_EQ(RecordingPillAccessibilityActions::actions(RecordingState::complete(),
                                                         QStringLiteral("Paste it"))[1],
              (RecordingPillAccessibilityActions::Action{QStringLiteral("Paste it"),
                                                         Handler::insertOrCopy}));
}

// The pill as a screen reader reaches it.
class RecordingPillAccessibleTests : public ::testing::Test {
protected:
    // The body runs after the members are built, so the view already exists here. The stop
    // callback just counts and leaves the state alone, which lets the test see what the pill does
    // by itself on a stop.
    RecordingPillAccessibleTests() {
        state.onStopRecording = [this] {
            ++stops;
        };
        view.resize(392, 200);
        view.show();
    }

    // Asks Qt for the interface anew on each call and gives null if the view has none, so a test
    // asserts on the result once before using it.
    QAccessibleActionInterface* actions() {
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
        return element != nullptr ? element->actionInterface() : nullptr;
    }

    // Declaration order matters: members are destroyed in reverse, so the view goes first, then
    // the earlier pasteboard is put back, and the harness that supplies the state, clock and
    // pasteboard goes last.
    test::AppStateHarness harness;
    AppState& state = harness.makeState();
    // Copies from the pill land in the harness's clipboard.
    test::GeneralPasteboardScope clipboard{harness.pasteboard};
    int stops = 0;
    std::vector<MainWindowTab> openedTabs;
    // The settings are built by a lambda called on the spot, because a member initializer needs a
    // single expression. The tab callback writes to openedTabs, which is declared above and so
    // outlives the view.
    RecordingPillView view{state, [this] {
                               RecordingPillView::Settings settings;
                               settings.clock = &harness.clock;
                               settings.revealFile = [](const std::filesystem::path&) {
                               };
                               settings.onOpenMainTab = [this](MainWindowTab tab) {
                                   openedTabs.push_back(tab);
                               };
                               return settings;
                           }()};
};

TEST_F(RecordingPillAccessibleTests, ListsAndInvokesTheShownStatesActions) {
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&view);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QStringLiteral("Recording display"));
    ASSERT_NE(actions(), nullptr);
    EXPECT_TRUE(actions()->actionNames().isEmpty()); // idle

    // The start date equals the harness's wall clock, so no time has passed and the value reads
    // 0:00.
    state.setRecordingState(RecordingState::starting());
    state.recordingStartDate() = harness.wallClock();
    state.setRecordingState(RecordingState::recording());
    EXPECT_EQ(element->text(QAccessible::Value), QStringLiteral("Recording, 0:00"));
    EXPECT_EQ(actions()->actionNames(),
              (QStringList{QStringLiteral("Pause recording"), QStringLiteral("Stop recording")}));
    actions()->doAction(QStringLiteral("Pause recording"));
    EXPECT_EQ(state.recordingState(), RecordingState::paused());
    actions()->doAction(QStringLiteral("Resume recording"));
    EXPECT_EQ(state.recordingState(), RecordingState::recording());

    // A stop switches the set at once, before the workflow moves.
    actions()->doAction(QStringLiteral("Stop recording"));
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(actions()->actionNames(), QStringList{QStringLiteral("Cancel transcription")});

    // The text is stored before the state turns complete, so the copy action below has something
    // to put on the pasteboard.
    state.setLastTranscription(QStringLiteral("done and dusted"));
    state.setRecordingState(RecordingState::complete());
    actions()->doAction(QStringLiteral("Copy transcription"));
    EXPECT_EQ(harness.pasteboard->string(), QStringLiteral("done and dusted"));
    actions()->doAction(QStringLiteral("Open Transcripts"));
    EXPECT_EQ(openedTabs, std::vector<MainWindowTab>{MainWindowTab::history});
    actions()->doAction(QStringLiteral("Dismiss recording display"));
    EXPECT_EQ(state.recordingState(), RecordingState::idle());

    state.setRecordingState(RecordingState::error(RecordingFailure::noSpeechDetected()));
    actions()->doAction(QStringLiteral("Retry recording"));
    // A new dictation was asked for (in this set-up it stops at its own
    // preflight failure).
    EXPECT_NE(state.recordingState(), RecordingState::error(RecordingFailure::noSpeechDetected()));
    // Ends whatever the retry set going before the fixture is torn down.
    state.cancelRecording(true);
}

} // namespace
} // namespace velmora
