// A sway session's compositor dies while the real instance records: its
// windows' X server, sway's Xwayland, goes with it, the instance ends at
// once with status 1, and the take's file declares the audio it holds.
#include "Support/InterruptedTake.h"
#include "Support/LoadScaledTime.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace dantrel::test {
namespace CompositorLossTakeTests {

using namespace std::chrono_literals;

// The header may lag the data by no more than this.
constexpr double headerTolerance = 0.2;

} // namespace CompositorLossTakeTests

using namespace CompositorLossTakeTests;

TEST(CompositorLossTakeTest, SwayKilledMidTakeLeavesATakeWhoseHeaderDeclaresItsAudio) {
    if (!HeadlessSway::isInstalled()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    SwayHotkeySession session;
    if (session.bindingsCannotReachTheInstance()) {
        GTEST_SKIP() << session.failure().toStdString();
    }
    ASSERT_TRUE(session.isRunning()) << session.failure().toStdString();
    UserChordKeyboard keyboard(session.sway());
    ASSERT_TRUE(keyboard.isOpen());

    // Held: push-to-talk records until the compositor goes.
    ASSERT_TRUE(keyboard.pressAltSpace());
    ASSERT_TRUE(session.waitForLog(InterruptedTake::startedLine, 1, 20s))
        << session.log().toStdString();
    const std::optional<InterruptedTake> take = InterruptedTake::startedIn(session.log());
    ASSERT_TRUE(take) << session.log().toStdString();
    ASSERT_TRUE(take->waitUntilItHolds(1.0, 20s)) << "the take never held 1 s";
    const double heldAtTheKill = take->header().value_or(velmora::WavFileHeader{}).heldSeconds();

    session.sway().kill();

    EXPECT_EQ(session.instance().waitForExit(loadScaled(10s)), 1) << session.log().toStdString();
    const std::optional<velmora::WavFileHeader> audio = take->header();
    ASSERT_TRUE(audio) << "the take's file holds no WAVE header";
    EXPECT_GE(audio->declaredSeconds(), heldAtTheKill - 1.0 / audio->sampleRate);
    EXPECT_NEAR(audio->declaredSeconds(), audio->heldSeconds(), headerTolerance)
        << "declared " << audio->declaredSeconds() << " s, held " << audio->heldSeconds() << " s";
}

} // namespace dantrel::test
