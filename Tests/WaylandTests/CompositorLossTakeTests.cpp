// A sway session's compositor dies while the real instance records: its
// windows' X server, sway's Xwayland, goes with it, the instance ends at
// once with status 1, saying last that the display went, the take's file
// declares the audio it holds, and the next launch puts the take into the
// library with that audio.
#include "Support/InterruptedTake.h"
#include "Support/InterruptedTakeNextLaunch.h"
#include "Support/LoadScaledTime.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Velmora/App/DisplayLossExit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

namespace dantrel::test {

using namespace std::chrono_literals;

TEST(CompositorLossTakeTest, SwayKilledMidTakeLeavesATakeTheNextLaunchKeeps) {
    if (!HeadlessSway::isInstalled()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    int run = 0;
    for (const InterruptedTake::Moment& moment : InterruptedTake::moments) {
        SCOPED_TRACE(moment.name);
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
        ASSERT_TRUE(take->waitUntilItHolds(moment.secondsHeld, 20s))
            << "the take never held " << moment.secondsHeld << " s";
        const double heldAtTheKill =
            take->header().value_or(velmora::WavFileHeader{}).heldSeconds();

        session.sway().kill();

        EXPECT_EQ(session.instance().waitForExit(loadScaled(10s)), 1)
            << session.log().toStdString();
        // Whatever the toolkit said about the dead display comes before.
        EXPECT_TRUE(
            session.log().endsWith(QString::fromUtf8(velmora::DisplayLossExit::displayWentLine)))
            << session.log().toStdString();
        InterruptedTakeNextLaunch::expectItKeepsTheTake(
            *take, heldAtTheKill, QStringLiteral("compositor-loss-%1-next.log").arg(++run));
    }
}

} // namespace dantrel::test
