// The real program on a sound server of the test's own that freezes
// (SIGSTOP): it still starts, and SIGTERM still ends it.
#include "Services/PrivateDisplayRerun.h"
#include "Support/FakeSystemTray.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePulseServer.h"
#include "Support/X11WindowProbe.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using dantrel::test::PrivatePulseServer;

struct FreezeCase {
    const char* name;
    // Frozen before the launch, or once the window shows.
    bool beforeLaunch;
};

TEST(ProgramFrozenSoundServerTest, TheProgramStartsAndQuitsOnSigtermOverAFrozenServer) {
    // One program per display: a launch beside another test's would hand
    // over to it.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    for (const FreezeCase freeze : {FreezeCase{"frozen before the launch", true},
                                    FreezeCase{"frozen while it runs", false}}) {
        SCOPED_TRACE(freeze.name);
        PrivatePulseServer server;
        ASSERT_TRUE(server.isRunning());
        const dantrel::test::FakeSystemTray tray;
        if (freeze.beforeLaunch) {
            server.stop();
        }

        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("PULSE_SERVER"), server.serverAddress());
        program.setProcessEnvironment(environment);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
        ASSERT_TRUE(program.waitForStarted(5000));
        ASSERT_TRUE(dantrel::test::X11WindowProbe::waitForMappedWindow(
                        QStringLiteral("Welcome to Dantrel"), loadScaled(20s))
                        .has_value())
            << "the onboarding window did not appear";
        server.stop();

        const auto terminated = std::chrono::steady_clock::now();
        ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
        const bool finished = program.waitForFinished(
            static_cast<int>(std::chrono::milliseconds(loadScaled(10s)).count()));
        if (!finished) {
            program.kill();
            program.waitForFinished(5000);
        }
        ASSERT_TRUE(finished) << "SIGTERM did not end the program";
        EXPECT_LT(std::chrono::steady_clock::now() - terminated, loadScaled(5s));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
    }
}

} // namespace
} // namespace velmora
