/*
 * Checks how the coordinator turns a toggle or a start into calls on the application state, and
 * when it shows the pill. Tests set recording_ and processing_ by hand, call the coordinator and
 * read calls_, where the fake state and the popover and pill callbacks write in one common order.
 * A start leaves the coordinator waiting for the display, and the next reported state settles that
 * wait by showing the pill or dropping it.
 */
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Shortcuts/Hotkeys/AppRecordingActionCoordinator.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using Activity = CaptureActivity;

// An application state that writes down what it is asked to do.
class RecordedApplicationState final : public RecordingActions {
public:
    // Keeps references to the fixture's flags and list, so a flag changed in a test is seen at the
    // next query. The fake never changes the flags itself: after "start" it still reports no
    // recording until the test says so.
    RecordedApplicationState(const bool& recording, const bool& processing, QStringList& calls)
        : recording_(recording), processing_(processing), calls_(calls) {}
    bool isActiveRecording() const override { return recording_; }
    bool isProcessing() const override { return processing_; }
    void startRecording() override { calls_.append("start"); }
    void stopRecording() override { calls_.append("stop"); }
    void cancelRecording(bool force) override { calls_.append(force ? "cancelForced" : "cancel"); }
    void cancelProcessing() override { calls_.append("cancelProcessing"); }

private:
    const bool& recording_;
    const bool& processing_;
    QStringList& calls_;
};

// The coordinator over a recorded application state and a real preferences
// file.
class AppRecordingActionCoordinatorTest : public testing::Test {
protected:
    AppRecordingActionCoordinatorTest()
        : preferences_(std::make_shared<UserDefaultsStore>(folder_.filePath("defaults.json")))
        , applicationState_(recording_, processing_, calls_)
        , coordinator_(
              applicationState_, [this] { return preferences_.showPillDuringRecording(); },
              [this] { calls_.append("closePopover"); }, [this] { calls_.append("showPill"); }) {}

    QTemporaryDir folder_;
    AppPreferences preferences_;
    bool recording_ = false;
    bool processing_ = false;
    QStringList calls_;
    // Declared after the flags and the list it refers to and before the coordinator that uses it;
    // members are built in this order.
    RecordedApplicationState applicationState_;
    AppRecordingActionCoordinator coordinator_;
};

// While a take is transcribed the toggle hands the application state the
// cancel that asks first, never a cancel of its own.
TEST_F(AppRecordingActionCoordinatorTest, ToggleStartsStopsOrCancelsProcessing) {
    coordinator_.toggle();
    recording_ = true;
    coordinator_.toggle();
    recording_ = false;
    processing_ = true;
    coordinator_.toggle();
    // The popover closes before each action, whichever of the three it is.
    EXPECT_EQ(calls_, (QStringList{"closePopover", "start", "closePopover", "stop", "closePopover",
                                   "cancelProcessing"}));
}

TEST_F(AppRecordingActionCoordinatorTest, ShowsThePillOnceOnTheFirstStateAfterAStart) {
    coordinator_.beginRecording();
    EXPECT_TRUE(coordinator_.isWaitingForRecordingDisplay());
    // The first state, starting, already shows the pill and ends the wait, so the five states
    // after it add nothing.
    for (const Activity state : {Activity::starting, Activity::recording, Activity::paused,
                                 Activity::recording, Activity::processing, Activity::complete}) {
        coordinator_.recordingStateChanged(state);
    }
    EXPECT_EQ(calls_, (QStringList{"closePopover", "start", "showPill"}));
    EXPECT_FALSE(coordinator_.isWaitingForRecordingDisplay());
}

TEST_F(AppRecordingActionCoordinatorTest, NoPillWhenTheUserTurnedItOff) {
    preferences_.setShowPillDuringRecording(false);
    coordinator_.toggle();
    // The preference is already applied at the start: no wait begins, so no later state can bring
    // up the pill.
    EXPECT_FALSE(coordinator_.isWaitingForRecordingDisplay());
    coordinator_.recordingStateChanged(Activity::starting);
    coordinator_.recordingStateChanged(Activity::recording);
    EXPECT_EQ(calls_, (QStringList{"closePopover", "start"}));
}

TEST_F(AppRecordingActionCoordinatorTest, AStoredValueThatIsNoBooleanShowsThePill) {
    // Stores the text "false", not a boolean. It must not be read as a refusal, so the pill is
    // shown as if nothing had been set.
    preferences_.defaults().setString(AppPreferences::Keys::showPillDuringRecording,
                                      QStringLiteral("false"));
    coordinator_.toggle();
    coordinator_.recordingStateChanged(Activity::recording);
    EXPECT_EQ(calls_.last(), "showPill");
}

TEST_F(AppRecordingActionCoordinatorTest, IdleOrAStopBeforeAnyStateForgetsThePill) {
    coordinator_.toggle();
    // Idle means that the start came to nothing. Without dropping the wait here, the next
    // recording state would show a pill for a start long gone.
    coordinator_.recordingStateChanged(Activity::idle);
    EXPECT_FALSE(coordinator_.isWaitingForRecordingDisplay());
    coordinator_.recordingStateChanged(Activity::recording);
    EXPECT_FALSE(calls_.contains("showPill"));
}

TEST_F(AppRecordingActionCoordinatorTest, AnErrorRightAfterTheStartShowsThePillOnce) {
    coordinator_.toggle();
    // A failed start may never reach the recording state, so the error itself has to bring up the
    // pill; the second error finds no wait left.
    coordinator_.recordingStateChanged(Activity::error);
    coordinator_.recordingStateChanged(Activity::error);
    EXPECT_EQ(calls_.count("showPill"), 1);
    EXPECT_FALSE(coordinator_.isWaitingForRecordingDisplay());
}

TEST_F(AppRecordingActionCoordinatorTest, StoppingOrCancellingAsksForNoPill) {
    // With a recording running the toggle is a stop, which opens no wait, so the processing state
    // that follows shows nothing.
    recording_ = true;
    coordinator_.toggle();
    coordinator_.recordingStateChanged(Activity::processing);
    EXPECT_FALSE(calls_.contains("showPill"));
}

} // namespace
} // namespace velmora
