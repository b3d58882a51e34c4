// The desktop entry as a user gets it: installed for the user into a
// temporary home by scripts/install-user.sh, naming the class of the running
// program's windows, then used by xdg-utils to open a link in the program.
#include "Services/PrivateDisplayRerun.h"
#include "Support/CommandRunner.h"
#include "Support/Desktop/X11TestDisplay.h"
#include "Support/EventLoopWait.h"
#include "Support/LoadScaledTime.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "Velmora/App/SingleInstanceGuard.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <csignal>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::runCommand;

TEST(ProgramDesktopEntryTest, AUserInstallRegistersBothSchemesAndXdgOpenReachesTheInstance) {
    // When this returns false the test ends here, before a directory, variable or setting is
    // touched.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    const std::filesystem::path root = dantrel::test::TestEnvironment::root();
    const std::filesystem::path home = root / "home";
    const std::filesystem::path runtime = root / "runtime";
    std::filesystem::create_directories(home);
    // The XDG base directory specification wants the runtime directory open to its owner alone.
    // create_directories leaves the mode to the umask, so it is set to 0700 explicitly.
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const QString prefix = QString::fromStdString((home / ".local").string());
    // The variables are set in this process, before the installer, the instance and the xdg tools
    // start, because a child process takes its environment from its parent. As locals of the test
    // body they last until the final wait for the instance.
    const dantrel::test::ScopedEnvironmentVariable homeVariable(
        "HOME", QByteArray::fromStdString(home.string()));
    // This is the same directory that HOME gives by default, $HOME/.local/share. Setting it keeps
    // a value from the surrounding session from sending the entry, or the search for it,
    // elsewhere.
    const dantrel::test::ScopedEnvironmentVariable dataHome(
        "XDG_DATA_HOME", (prefix + QStringLiteral("/share")).toUtf8());
    // One system directory remains in the search, so handlers registered under other prefixes of
    // the machine cannot answer for the schemes.
    const dantrel::test::ScopedEnvironmentVariable dataDirs("XDG_DATA_DIRS",
                                                            QByteArrayLiteral("/usr/share"));
    const dantrel::test::ScopedEnvironmentVariable runtimeVariable(
        "XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    // No desktop is named, since xdg-utils looks at this variable to pick an opener belonging to a
    // particular desktop.
    const dantrel::test::ScopedEnvironmentVariable desktop("XDG_CURRENT_DESKTOP", std::nullopt);
    // The installer is run without arguments; the build directory reaches it through the
    // environment. It is the directory the instance is started from further down.
    const dantrel::test::ScopedEnvironmentVariable buildDir("DANTREL_BUILD_DIR",
                                                            QByteArrayLiteral(DANTREL_BUILD_DIR));

    // An entry an earlier install left under the old name goes.
    const QString applications = prefix + QStringLiteral("/share/applications");
    const QString oldEntry = applications + QStringLiteral("/dantrel.desktop");
    // QFile::open does not create parent directories, so the applications directory has to exist
    // before the old entry is written.
    std::filesystem::create_directories(applications.toStdString());
    {
        // The block ends the QFile's life, which flushes and closes the entry before the installer
        // looks at the directory.
        QFile old(oldEntry);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[Desktop Entry]\nType=Application\nName=Dantrel\nExec=dantrel %u\n");
    }

    const dantrel::test::CommandResult install =
        runCommand(QStringLiteral(DANTREL_SOURCE_DIR "/scripts/install-user.sh"), {}, 300'000);
    // Fatal, because the rest of the test reads or uses what the script has put under the prefix.
    ASSERT_EQ(install.exitCode, 0)
        << install.standardOutput.toStdString() << install.standardError.toStdString();

    EXPECT_FALSE(QFileInfo::exists(oldEntry));
    const QString entry = applications + QStringLiteral("/com.dantrel.Dantrel.desktop");
    const dantrel::test::CommandResult validation =
        runCommand(QStringLiteral("desktop-file-validate"), {entry});
    EXPECT_EQ(validation.exitCode, 0) << validation.standardOutput.toStdString();
    // The validator can print warnings and still exit with 0, so silence is asked for as well as
    // the exit code.
    EXPECT_TRUE(validation.standardOutput.trimmed().isEmpty())
        << validation.standardOutput.toStdString();
    QFile entryFile(entry);
    ASSERT_TRUE(entryFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entryFile.readAll());
    // The newlines on both sides tie the match to a whole line: a TryExec line does not satisfy
    // it, nor does a line with more after %u. The path has to be absolute because the prefix's bin
    // directory need not be on PATH.
    EXPECT_TRUE(
        text.contains(QStringLiteral("\nExec=") + prefix + QStringLiteral("/bin/dantrel %u\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(
        QStringLiteral("\nMimeType=x-scheme-handler/dantrel;x-scheme-handler/velmora;\n")));
    // arg() fills both places of %1, so 48 gives 48x48/apps/dantrel.png. A missing or unreadable
    // file yields a null image of size 0 by 0, which fails the same comparison as a wrongly scaled
    // one.
    for (const int size : {16, 48, 256}) {
        const QImage icon(prefix +
                          QStringLiteral("/share/icons/hicolor/%1x%1/apps/dantrel.png").arg(size));
        EXPECT_EQ(icon.size(), QSize(size, size)) << size;
    }

    for (const QString& scheme : {QStringLiteral("velmora"), QStringLiteral("dantrel")}) {
        // The answer comes from the user's MIME associations under the temporary home. The exit
        // code needs no check of its own, since a failed query does not print the expected name.
        const dantrel::test::CommandResult query = runCommand(
            QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"),
                                         QStringLiteral("x-scheme-handler/") + scheme});
        EXPECT_EQ(query.standardOutput.trimmed(), QStringLiteral("com.dantrel.Dantrel.desktop"))
            << scheme.toStdString();
    }

    {
        // The settings are in place, and this store is gone, before the instance starts. Although
        // openMainWindowOnLaunch is off, the window search below still expects the process to own
        // at least one window.
        UserDefaultsStore settings(UserDefaultsStore::standardFilePath());
        settings.setBoolean(QString(AppPreferencesKeys::hasCompletedOnboarding), true);
        settings.setString(QString(AppPreferencesKeys::onboardedProductSeries),
                           QStringLiteral("1.0"));
        settings.setBoolean(QString(AppPreferencesKeys::openMainWindowOnLaunch), false);
        settings.setBoolean(QString(AppPreferencesKeys::externalURLRecordingEnabled), true);
    }
    // A failed ASSERT further down returns from the test early; QProcess's destructor then kills
    // the instance, so it does not outlive the test. Its output is forwarded to the test's own.
    QProcess instance;
    instance.setProcessChannelMode(QProcess::ForwardedChannels);
    instance.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    ASSERT_TRUE(instance.waitForStarted(dantrel::test::loadScaledMilliseconds(5'000)));
    // The path is worked out once, in the capture, and in this process: test and instance share
    // one environment and so agree on it. Waiting for the socket keeps xdg-open from launching a
    // second process before there is an instance to reach.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [socket = SingleInstanceGuard::Location::standard().value().socketPath()] {
            return std::filesystem::exists(socket);
        },
        20s));

    // A task manager ties the program's windows to the entry by their class.
    const QRegularExpressionMatch startupClass =
        QRegularExpression(QStringLiteral("\nStartupWMClass=([^\n]*)\n")).match(text);
    // The group takes everything up to the end of the line, so a line StartupWMClass=abc gives
    // "abc". Without a match there would be nothing to compare the windows with.
    ASSERT_TRUE(startupClass.hasMatch()) << text.toStdString();
    const dantrel::test::X11TestDisplay display;
    QList<unsigned long> windows;
    // Each poll replaces the list, and the last one is what the loop below goes through. It cannot
    // be empty there, so the class comparison is sure to run at least once.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] {
            windows = display.windowsOfProcess(instance.processId());
            return !windows.isEmpty();
        },
        20s))
        << "the instance made no window";
    for (const unsigned long window : windows) {
        EXPECT_EQ(display.windowClass(window).toStdString(), startupClass.captured(1).toStdString())
            << window;
    }

    // The link travels through the installed entry: xdg-open finds the scheme's handler and runs
    // its Exec line with the link in place of %u. Exit code 0 speaks for the opener alone, so the
    // effect is checked separately.
    const dantrel::test::CommandResult open =
        runCommand(QStringLiteral("xdg-open"), {QStringLiteral("velmora://mode/Email")});
    EXPECT_EQ(open.exitCode, 0) << open.standardError.toStdString();
    // The instance applies the link after it has taken it; its settings file
    // says so.
    QString activeMode;
    // Every poll builds a new store and ModeManager, so the check does not rely on an open store
    // noticing what another process wrote. The name is kept outside the lambda for the failure
    // message.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil(
        [&activeMode] {
            const auto settings =
                std::make_shared<UserDefaultsStore>(UserDefaultsStore::standardFilePath());
            activeMode = ModeManager(settings).activeMode().name;
            return activeMode == QStringLiteral("Email");
        },
        10s))
        << activeMode.toStdString();

    ::kill(static_cast<pid_t>(instance.processId()), SIGTERM);
    // This is true once the process has ended, whether it exited by itself or died of the signal;
    // the exit status is not looked at.
    EXPECT_TRUE(instance.waitForFinished(dantrel::test::loadScaledMilliseconds(15'000)));
}

} // namespace
} // namespace velmora
