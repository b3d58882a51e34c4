#include "Services/PrivateDisplayRerun.h"
#include "Support/FakeSystemTray.h"
#include "Support/X11WindowProbe.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// A first launch (the test's own empty settings): the tray icon and the
// onboarding window.
TEST(ProgramLaunchTest, ShowsTrayIconAndOnboardingThenQuitsOnSigterm) {
    // One program per display: a launch beside another test's would hand
    // over to it.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    const dantrel::test::FakeSystemTray tray;

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    EXPECT_TRUE(tray.waitForDockRequest(10s).has_value()) << "no tray icon asked to dock";
    const auto window = dantrel::test::X11WindowProbe::waitForMappedWindow(
        QStringLiteral("Welcome to Dantrel"), 10s);
    ASSERT_TRUE(window.has_value()) << "the onboarding window did not appear";
    EXPECT_EQ(*window, QSize(520, 660));

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000)) << "the program ignored SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
}

// A settings file that is no JSON at all reads as no settings: the program
// starts as on a first launch.
TEST(ProgramLaunchTest, ADamagedSettingsFileStartsAsAFirstLaunch) {
    // One program per display: a launch beside another test's would hand
    // over to it.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    const QString path = UserDefaultsStore::standardFilePath();
    QDir().mkpath(QFileInfo(path).path());
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("{\"hasCompletedOnboarding\": tr\0\xff\xfe garbage", 40);
    }
    const dantrel::test::FakeSystemTray tray;

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    EXPECT_TRUE(tray.waitForDockRequest(10s).has_value()) << "no tray icon asked to dock";
    EXPECT_TRUE(dantrel::test::X11WindowProbe::waitForMappedWindow(
                    QStringLiteral("Welcome to Dantrel"), 10s)
                    .has_value())
        << "the onboarding window did not appear";
    // The damaged file is kept aside for the user, not lost.
    const QString name = QFileInfo(path).fileName();
    EXPECT_FALSE(QDir(QFileInfo(path).path())
                     .entryList({name + QStringLiteral(".corrupt-*")}, QDir::Files)
                     .isEmpty());

    ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
    ASSERT_TRUE(program.waitForFinished(10000)) << "the program ignored SIGTERM";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    QFile::remove(path);
}

} // namespace
} // namespace velmora
