// The real program on a sound server of the test's own that freezes
// (SIGSTOP): it still starts, SIGTERM still ends it, and a take the freeze
// caught is kept on the way out.
#include "App/LinkStartedTake.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/CommandRunner.h"
#include "Support/DictatingInstance.h"
#include "Support/DictatingInstanceSettings.h"
#include "Support/FakeSystemTray.h"
#include "Support/InterruptedTake.h"
#include "Support/LibraryTake.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "Support/X11WindowProbe.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using dantrel::test::PrivatePulseServer;

// How long the quit of a take may take over a frozen server. The take's
// stop only asks the server to end the stream and waits for no answer, and
// the generated model transcribes it in a moment; the one wait that may
// stand on the server is the sound thread's end as the event loop quits,
// which the player gives up after a second.
constexpr int serverWaitsOfTheQuit = 1;
constexpr auto quitOnAFrozenServer = serverWaitsOfTheQuit * 1s + 5s;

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

TEST(ProgramFrozenSoundServerTest, SigtermDuringATakeOnAFrozenServerKeepsTheTakeAndQuits) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    // The server is resumed when the test ends, however it ends.
    test::LinkStartedTake started(QStringLiteral("frozen-server-take.log"));
    ASSERT_NO_FATAL_FAILURE(started.start(0.5));
    dantrel::test::DictatingInstance& instance = started.instance();
    started.server().stop();
    const velmora::WavFileHeader held = started.take().header().value_or(velmora::WavFileHeader{});

    // On an idle machine well below the quit's own ten-second limit, past
    // which it gives up the take (the library below would show that).
    ::kill(static_cast<pid_t>(instance.processId()), SIGTERM);
    ASSERT_EQ(instance.waitForExit(loadScaled(quitOnAFrozenServer)), 0)
        << "SIGTERM did not end the program in time\n"
        << instance.log().toStdString();

    // The take went through: transcribed and in the library with its audio.
    const std::vector<dantrel::test::LibraryTake> library =
        dantrel::test::LibraryTake::inTheLibrary();
    ASSERT_EQ(library.size(), 1u) << instance.log().toStdString();
    EXPECT_FALSE(library.front().failure) << library.front().text.toStdString();
    EXPECT_TRUE(library.front().text.contains(QStringLiteral("hello"), Qt::CaseInsensitive))
        << library.front().text.toStdString();
    ASSERT_GT(held.sampleRate, 0);
    EXPECT_GE(double(library.front().frames) / held.sampleRate, held.heldSeconds() - 0.2)
        << instance.log().toStdString();
}

} // namespace
} // namespace velmora
