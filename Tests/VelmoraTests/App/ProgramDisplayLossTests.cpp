// The real program dictating on an X server of the test's own, which is
// killed in the middle of the take: the program ends at once with status 1,
// the take's file declares the audio it holds, and the next launch keeps it.
#include "Support/CommandRunner.h"
#include "Support/DictatingInstance.h"
#include "Support/DictatingInstanceSettings.h"
#include "Support/InterruptedTake.h"
#include "Support/InterruptedTakeNextLaunch.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivateXServer.h"
#include "Support/PulseTestSource.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <optional>

namespace velmora {
namespace ProgramDisplayLossTests {

using namespace std::chrono_literals;
using dantrel::test::InterruptedTake;
using dantrel::test::loadScaled;

const QString program = QStringLiteral(DANTREL_BUILD_DIR "/dantrel");
// Matched against the instance's log, so it has to change together with the message the program
// writes.
const QString launchedLine = QStringLiteral("Velmora launched successfully");

} // namespace ProgramDisplayLossTests

using namespace ProgramDisplayLossTests;

// Prepares what the instance inherits: a sound source, an X11 session and a runtime directory of
// its own. The display is left to the test body, which needs a new one for each moment.
class ProgramDisplayLossTest : public testing::Test {
protected:
    void SetUp() override {
        const std::filesystem::path runtime = dantrel::test::TestEnvironment::root() / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        // An optional, because the value is known only once SetUp has made the directory; emplace
        // then builds the variable in place.
        runtimeVariable_.emplace("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        // Started from a link: the instance records when asked to.
        dantrel::test::storeDictatingInstanceSettings(HotkeyInteractionBehavior::automatic,
                                                      *microphone_, false);
        UserDefaultsStore(UserDefaultsStore::standardFilePath())
            .setBoolean(QString(AppPreferencesKeys::externalURLRecordingEnabled), true);
    }

    // Built with the fixture, before SetUp runs, since SetUp passes it to the stored settings as
    // the microphone.
    const std::unique_ptr<dantrel::test::PulseTestSource> microphone_ =
        dantrel::test::PulseTestSource::sine();
    const dantrel::test::ScopedEnvironmentVariable x11Session_{"XDG_SESSION_TYPE", "x11"};
    // Qt must talk to the X server named by DISPLAY; on another platform plugin, killing that
    // server would not touch the program.
    const dantrel::test::ScopedEnvironmentVariable xcb_{"QT_QPA_PLATFORM", "xcb"};
    std::optional<dantrel::test::ScopedEnvironmentVariable> runtimeVariable_;
};

TEST_F(ProgramDisplayLossTest, TheProgramEndsAtOnceAndTheTakesHeaderDeclaresItsAudio) {
    // Numbers the log files: the first moment writes display-loss-1.log, and its next launch
    // display-loss-1-next.log. It is raised once per pass, where the instance is created.
    int run = 0;
    for (const InterruptedTake::Moment& moment : InterruptedTake::moments) {
        SCOPED_TRACE(moment.name);
        // Declared before the instance, and so destroyed after it: even when an ASSERT leaves the
        // loop early, the server object outlives the instance that uses it.
        dantrel::test::PrivateXServer server;
        ASSERT_TRUE(server.isRunning()) << "no private X server";
        const dantrel::test::ScopedEnvironmentVariable display("DISPLAY",
                                                               server.displayName().toLocal8Bit());
        dantrel::test::DictatingInstance instance(QStringLiteral("display-loss-%1.log").arg(++run));
        ASSERT_TRUE(instance.start(QProcessEnvironment::systemEnvironment()));
        ASSERT_TRUE(instance.waitForLog(launchedLine, 1, 30s)) << instance.log().toStdString();

        // A second start of the program carries the link to the running instance. It must come
        // after the launch line has appeared, and its exit with 0 does not yet mean that recording
        // began, hence the wait for the log.
        const dantrel::test::CommandResult record =
            dantrel::test::runCommand(program, {QStringLiteral("velmora://record")});
        ASSERT_EQ(record.exitCode, 0) << record.standardError.toStdString();
        ASSERT_TRUE(instance.waitForLog(InterruptedTake::startedLine, 1, 20s))
            << instance.log().toStdString();
        // The take is found from the log text, so the started line has to be there first.
        const std::optional<InterruptedTake> take = InterruptedTake::startedIn(instance.log());
        ASSERT_TRUE(take) << instance.log().toStdString();
        ASSERT_TRUE(take->waitUntilItHolds(moment.secondsHeld, 20s))
            << "the take never held " << moment.secondsHeld << " s";
        // Read before the kill, while the take is still growing, so the file may hold somewhat
        // more by the time the program dies. An unreadable header counts as a default one.
        const double heldAtTheKill =
            take->header().value_or(velmora::WavFileHeader{}).heldSeconds();

        server.kill();

        // The exact status matters: a clean exit with 0 fails here just as a program that lives on
        // does. The next launch is checked only after this wait.
        EXPECT_EQ(instance.waitForExit(loadScaled(5s)), 1) << instance.log().toStdString();
        dantrel::test::InterruptedTakeNextLaunch::expectItKeepsTheTake(
            *take, heldAtTheKill, QStringLiteral("display-loss-%1-next.log").arg(run));
    }
}

} // namespace velmora
