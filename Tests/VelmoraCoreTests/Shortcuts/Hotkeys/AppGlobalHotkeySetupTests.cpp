/*
 * Drives the hotkey service through set-up, retries, fallback, health checks and teardown without
 * real grabs. The fixture hands the service factories that log each attempt and return either a
 * fake installation or null. Time passes only when a test advances the manual clock, so retry and
 * check times can be compared exactly. Tests keep a pointer to the fake installation, through
 * which they take grabs away and see what the service has asked for.
 */
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyCompatibilityModeCopy.h"
#include "VelmoraCore/Shortcuts/Hotkeys/HotkeyService.h"
#include "VelmoraCoreTests/Shortcuts/Hotkeys/HotkeyEventScript.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// An installation that holds its grabs until told to lose them.
class FakeInstallation final : public AppHotkeyEventTapCoordinator::Installation {
public:
    bool isEnabled() const override { return enabled; }
    void reenable() override {
        reenables += 1;
        // The grabs count as held again, so the next health check finds nothing to do and
        // reenables stays as it is.
        enabled = true;
    }
    void setChords(std::vector<GlobalHotkeyChord> newChords) override {
        chords = std::move(newChords);
    }
    void setSuspended(bool value) override { suspended = value; }

    bool enabled = true;
    int reenables = 0;
    bool suspended = false;
    std::vector<GlobalHotkeyChord> chords;
};

// The set-up with installations that fail until `grabsAvailable`, monitors
// that only count, and the timers on a manual clock.
class AppGlobalHotkeySetupTest : public testing::Test {
protected:
    // Work posted to the main thread runs at once, inside the call that posts it, so no Qt event
    // loop is needed.
    AppGlobalHotkeySetupTest()
        : defaults_(std::make_shared<UserDefaultsStore>(folder_.filePath("defaults.json")))
        , script_(HotkeyInteractionBehavior::automatic)
        , service_(
              HotkeyService::Roads{
                  [this](AppHotkeyEventTapCoordinator::EventHandlers,
                         std::vector<GlobalHotkeyChord> chords)
                      -> std::shared_ptr<AppHotkeyEventTapCoordinator::Installation> {
                      // The time is noted before the outcome is decided, so attemptTimes_ holds
                      // failed and successful attempts alike.
                      attemptTimes_.push_back(elapsedSeconds());
                      if (!grabsAvailable_) {
                          return nullptr;
                      }
                      // Each success makes a new object, which lets a test tell a kept
                      // installation from a replaced one by its pointer.
                      installation_ = std::make_shared<FakeInstallation>();
                      installation_->chords = std::move(chords);
                      return installation_;
                  },
                  [this](AppHotkeyMonitorCoordinator::MonitorHandlers) {
                      // The monitor itself is just a non-null token; the tests look at the count.
                      globalMonitors_ += 1;
                      return std::make_shared<int>(0);
                  },
                  [this](AppHotkeyMonitorCoordinator::MonitorHandlers) {
                      localMonitors_ += 1;
                      return std::make_shared<int>(0);
                  },
                  AppHotkeyMonitorCoordinator::repeatingTimer(script_.clock()),
                  AppHotkeyEventTapCoordinator::defaultMaxInstallationRetries,
              },
              HotkeyService::Operations{
                  .postToMain = [](std::function<void()> work) { work(); },
                  .executeShortcut = [](const AppHotkeyShortcutRoutingCoordinator::Match&) {},
                  .sendError = [this](const QString& message) { notifications_.append(message); },
                  .currentChords =
                      [] {
                          return std::vector<GlobalHotkeyChord>{{49, 0x80000, false}};
                      },
                  .accessibilityTrusted = {},
                  .inputMonitoringGranted = {},
              },
              defaults_, script_.interaction(), script_.clock())
        , start_(script_.clock().now()) {}

    // The tests use whole seconds for the attempts, which a double holds exactly, so the times can
    // be compared with ==.
    double elapsedSeconds() {
        return std::chrono::duration<double>(script_.clock().now() - start_).count();
    }
    void advance(std::chrono::milliseconds duration) { script_.clock().advance(duration); }

    QTemporaryDir folder_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    test::RecordingScript script_;
    // Grabs fail from the start, so a test that needs an installation sets this before the set-up.
    bool grabsAvailable_ = false;
    std::vector<double> attemptTimes_;
    std::shared_ptr<FakeInstallation> installation_;
    int globalMonitors_ = 0;
    int localMonitors_ = 0;
    QStringList notifications_;
    // Members are built in the order of declaration. The service comes after the store, the script
    // and the records because its constructor and callbacks use them, and it is destroyed before
    // them.
    HotkeyService service_;
    ContinuousClock::Instant start_;
};

TEST_F(AppGlobalHotkeySetupTest, FailedAttemptsRetryThenFallBackOnceAndAGrantStartsOver) {
    service_.setupGlobalHotkey();
    advance(60s);
    // The waits grow by one second: 0, then +1, +2, +3, +4 and +5 give 1, 3, 6, 10 and 15. After
    // the first attempt and five retries, nothing more is tried in the rest of the minute.
    EXPECT_EQ(attemptTimes_, (std::vector<double>{0, 1, 3, 6, 10, 15}));
    EXPECT_EQ(globalMonitors_, 1);
    EXPECT_EQ(localMonitors_, 1);
    EXPECT_FALSE(service_.hotkeyMonitorCoordinator().hasTapHealthTimer());
    // One message is sent for the whole series, not one for each failure.
    EXPECT_EQ(notifications_,
              QStringList{HotkeyCompatibilityModeCopy::fallbackNotification(*defaults_)});

    // A permission grant: the count starts over, the monitors go and the
    // grabs are tried at once.
    grabsAvailable_ = true;
    service_.hotkeyEventTapCoordinator().resetInstallationRetryCount();
    service_.setupGlobalHotkey();
    // The seventh attempt comes from the set-up call itself, as the clock hasn't moved since the
    // sixth.
    EXPECT_EQ(attemptTimes_.size(), 7u);
    EXPECT_TRUE(service_.hotkeyEventTapCoordinator().hasInstallation());
    EXPECT_FALSE(service_.hotkeyMonitorCoordinator().hasFallbackMonitors());
    EXPECT_TRUE(service_.hotkeyMonitorCoordinator().hasTapHealthTimer());
    // A success after the fallback adds no message.
    EXPECT_EQ(notifications_.size(), 1);
}

TEST_F(AppGlobalHotkeySetupTest, ASuccessDuringTheRetriesEndsThemAndASecondSetupChangesNothing) {
    service_.setupGlobalHotkey();
    // This leaves two failed attempts, at 0 s and 1 s, with the next retry due at 3 s.
    advance(1s);
    grabsAvailable_ = true;
    service_.hotkeyEventTapCoordinator().resetInstallationRetryCount();
    service_.setupGlobalHotkey();
    EXPECT_EQ(service_.hotkeyEventTapCoordinator().installationRetryCount(), 0);
    const std::shared_ptr<FakeInstallation> installed = installation_;

    service_.setupGlobalHotkey();
    advance(60s);
    // The third attempt is the successful one. The retry due at 3 s no longer runs, and a set-up
    // with an installation in place doesn't try again.
    EXPECT_EQ(attemptTimes_.size(), 3u);
    EXPECT_EQ(installation_, installed);
    EXPECT_EQ(globalMonitors_, 0);
    EXPECT_TRUE(notifications_.isEmpty());
}

TEST_F(AppGlobalHotkeySetupTest, TheHealthCheckTakesLostGrabsAgainEveryFiveSeconds) {
    grabsAvailable_ = true;
    service_.setupGlobalHotkey();
    // The first check falls at 5 s and finds the grabs held.
    advance(5s);
    EXPECT_EQ(installation_->reenables, 0);
    // Lost right after the check at 5 s, the grabs are due to be noticed at 10 s: not after 4999
    // ms, but with the next millisecond.
    installation_->enabled = false;
    advance(4999ms);
    EXPECT_EQ(installation_->reenables, 0);
    advance(1ms);
    EXPECT_EQ(installation_->reenables, 1);
    advance(10s);
    // The checks at 15 s and 20 s find the grabs held again and leave them alone.
    EXPECT_EQ(installation_->reenables, 1);

    // Torn down, nothing is installed and the check stops.
    const std::shared_ptr<FakeInstallation> lost = installation_;
    service_.tearDown();
    // If the timer still ran, the next 10 s would hold two checks, and this loss would raise the
    // count.
    lost->enabled = false;
    advance(10s);
    EXPECT_EQ(lost->reenables, 1);
    // No value means that there is no installation, which differs from false for one that has lost
    // its grabs.
    EXPECT_EQ(service_.hotkeyEventTapCoordinator().tapIsEnabled(), std::nullopt);
}

TEST_F(AppGlobalHotkeySetupTest, ChordChangesAndCapturesReachTheInstallation) {
    grabsAvailable_ = true;
    service_.setupGlobalHotkey();
    // The chords from the set-up are removed first, so finding them again proves that
    // refreshChords() passed them on.
    installation_->chords.clear();
    service_.refreshChords();
    EXPECT_EQ(installation_->chords, (std::vector<GlobalHotkeyChord>{{49, 0x80000, false}}));
    // While a new shortcut is being captured the grabs are suspended, and the end of the capture
    // must lift that again.
    service_.setCapturing(true);
    EXPECT_TRUE(installation_->suspended);
    service_.setCapturing(false);
    EXPECT_FALSE(installation_->suspended);
}

} // namespace
} // namespace velmora
