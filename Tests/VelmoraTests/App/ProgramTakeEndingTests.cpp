// The real program ending in the middle of a take, on a sound server of the
// test's own: killed, the take is found at the next launch and said to have
// been cut short by the program's end, not by a closed display; quit with
// the question's Quit, the take is gone before the program is, and no later
// launch finds it.
#include "Services/PrivateDisplayRerun.h"
#include "Support/CommandRunner.h"
#include "Support/DictatingInstance.h"
#include "Support/DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "Support/InterruptedTake.h"
#include "Support/InterruptedTakeNextLaunch.h"
#include "Support/LibraryTake.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "VelmoraCore/Dictation/InterruptedTakeRecovery.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Recording/DictationTakeFile.h"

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
namespace ProgramTakeEndingTests {

using namespace std::chrono_literals;
using dantrel::test::InterruptedTake;
using dantrel::test::LibraryTake;
using dantrel::test::loadScaled;

const QString dantrelProgram = QStringLiteral(DANTREL_BUILD_DIR "/dantrel");

// Runs xdotool with arguments; its output, none when it failed or timed out.
std::optional<QString> xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(
            static_cast<int>(loadScaled(std::chrono::milliseconds(20s)).count())) ||
        process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        process.kill();
        process.waitForFinished(1000);
        return std::nullopt;
    }
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// The visible window whose title matches this regular expression, once one
// shows (xdotool looks through the window manager's frames).
std::optional<QString> waitForWindow(const QString& title) {
    std::optional<QString> window;
    dantrel::test::runEventLoopUntil(
        [&] {
            const std::optional<QString> found =
                xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                         QStringLiteral("--name"), title});
            if (found && !found->isEmpty()) {
                window = found->split(u'\n').last();
            }
            return window.has_value();
        },
        loadScaled(20s));
    return window;
}

// Gives the window the keyboard's focus, then types keys into it.
bool typeInto(const QString& window, const QStringList& keys) {
    return xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), window}) &&
           xdotool(QStringList{QStringLiteral("key"), QStringLiteral("--clearmodifiers")} + keys);
}

} // namespace ProgramTakeEndingTests

using namespace ProgramTakeEndingTests;

class ProgramTakeEndingTest : public testing::Test {
protected:
    // In the run on the private display only: the sound server, the
    // settings and the environment the instances start with.
    void prepare() {
        server_.emplace();
        ASSERT_TRUE(server_->isRunning());
        const std::filesystem::path runtime = dantrel::test::TestEnvironment::root() / "runtime";
        std::filesystem::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        runtimeVariable_.emplace("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
        pulse_.emplace("PULSE_SERVER", server_->serverAddress().toLocal8Bit());
        // The private server's default input, its steady tone; started from
        // a link.
        dantrel::test::storeDictatingInstanceSettings(HotkeyInteractionBehavior::automatic,
                                                      std::nullopt, false);
        UserDefaultsStore(UserDefaultsStore::standardFilePath())
            .setBoolean(QString(AppPreferencesKeys::externalURLRecordingEnabled), true);
    }

    // Launches the instance and starts a take that holds a second of audio.
    std::optional<InterruptedTake> startATake(dantrel::test::DictatingInstance& instance) {
        EXPECT_TRUE(instance.start(QProcessEnvironment::systemEnvironment()));
        EXPECT_TRUE(instance.waitForLog(QStringLiteral("Velmora launched successfully"), 1, 30s))
            << instance.log().toStdString();
        const dantrel::test::CommandResult record =
            dantrel::test::runCommand(dantrelProgram, {QStringLiteral("velmora://record")});
        EXPECT_EQ(record.exitCode, 0) << record.standardError.toStdString();
        EXPECT_TRUE(instance.waitForLog(InterruptedTake::startedLine, 1, 20s))
            << instance.log().toStdString();
        std::optional<InterruptedTake> take = InterruptedTake::startedIn(instance.log());
        EXPECT_TRUE(take) << instance.log().toStdString();
        if (take) {
            EXPECT_TRUE(take->waitUntilItHolds(1.0, 20s)) << "the take never held a second";
        }
        return take;
    }

    std::optional<dantrel::test::PrivatePulseServer> server_;
    const dantrel::test::ScopedEnvironmentVariable x11Session_{"XDG_SESSION_TYPE", "x11"};
    const dantrel::test::ScopedEnvironmentVariable xcb_{"QT_QPA_PLATFORM", "xcb"};
    std::optional<dantrel::test::ScopedEnvironmentVariable> runtimeVariable_;
    std::optional<dantrel::test::ScopedEnvironmentVariable> pulse_;
};

TEST_F(ProgramTakeEndingTest, AKilledProgramsTakeIsFoundAtTheNextLaunchAsStoppedWhileRecording) {
    // One program per display: a launch beside another test's would hand
    // over to it.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(prepare());
    dantrel::test::DictatingInstance instance(QStringLiteral("killed-take.log"));
    const std::optional<InterruptedTake> take = startATake(instance);
    ASSERT_TRUE(take);

    ::kill(static_cast<pid_t>(instance.processId()), SIGKILL);
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return !instance.isRunning(); }, loadScaled(10s)));
    const std::optional<WavFileHeader> held = take->header();
    ASSERT_TRUE(held) << "the take's file holds no WAVE header";
    ASSERT_GT(held->heldFrames(), 0);
    EXPECT_FALSE(std::filesystem::exists(DictationTakeFile::displayClosedNote(take->file())));

    ASSERT_NO_FATAL_FAILURE(dantrel::test::InterruptedTakeNextLaunch::launchTheNextInstance(
        QStringLiteral("killed-take-next.log")));

    EXPECT_FALSE(std::filesystem::exists(take->file()));
    const std::vector<LibraryTake> library = LibraryTake::inTheLibrary();
    ASSERT_EQ(library.size(), 1U);
    ASSERT_TRUE(library.front().failure);
    EXPECT_EQ(library.front().failure->message(),
              QStringLiteral("Interrupted — Dantrel stopped while you were recording"));
    EXPECT_NEAR(double(library.front().frames) / held->sampleRate, held->heldSeconds(),
                dantrel::test::InterruptedTakeNextLaunch::tolerance);
}

TEST_F(ProgramTakeEndingTest, AQuitConfirmedAsDiscardDeletesTheTakeBeforeTheProgramEnds) {
    // The window manager gives the windows the keyboard's focus.
    if (!dantrel::test::runsOnPrivateDisplay(true)) {
        return;
    }
    ASSERT_NO_FATAL_FAILURE(prepare());
    dantrel::test::DictatingInstance instance(QStringLiteral("discarded-take.log"));
    const std::optional<InterruptedTake> take = startATake(instance);
    ASSERT_TRUE(take);
    // Started again, the program shows its main window; Ctrl+Q there asks.
    ASSERT_EQ(dantrel::test::runCommand(dantrelProgram, {}).exitCode, 0);
    const std::optional<QString> mainWindow = waitForWindow(QStringLiteral("^Dantrel$"));
    ASSERT_TRUE(mainWindow) << instance.log().toStdString();
    ASSERT_TRUE(typeInto(*mainWindow, {QStringLiteral("ctrl+q")}));
    const std::optional<QString> question =
        waitForWindow(QStringLiteral("^Quit While Recording\\?$"));
    ASSERT_TRUE(question) << instance.log().toStdString();
    EXPECT_TRUE(instance.isRunning());
    EXPECT_TRUE(std::filesystem::exists(take->file()));

    // From Cancel, the default, to Quit.
    ASSERT_TRUE(typeInto(*question, {QStringLiteral("Tab"), QStringLiteral("space")}));

    ASSERT_EQ(instance.waitForExit(loadScaled(20s)), 0) << instance.log().toStdString();
    EXPECT_FALSE(std::filesystem::exists(take->file())) << "the program ended before the take went";
    EXPECT_FALSE(std::filesystem::exists(DictationTakeFile::displayClosedNote(take->file())));
    ASSERT_NO_FATAL_FAILURE(dantrel::test::InterruptedTakeNextLaunch::launchTheNextInstance(
        QStringLiteral("discarded-take-next.log")));
    EXPECT_TRUE(LibraryTake::inTheLibrary().empty());
}

} // namespace velmora
