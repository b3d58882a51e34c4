/*
 * Checks how a privacy anchor becomes a settings program to launch: the candidate list by itself,
 * then the choice among installed programs, then the failure path. The opener is given the
 * fixture's temporary directory to look in, so results depend on the fake scripts put there. A
 * launch is proved by the file its script writes, a failure by the captured log.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "VelmoraCore/Permissions/SystemSettingsOpener.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Anchors = SystemSettingsOpener::Anchors;

class SystemSettingsOpenerTests : public testing::Test {
protected:
    // An executable that writes its arguments to a file beside it.
    void installFakeProgram(const QString& name) {
        QFile script(programs.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // $0 is the path the script was started by, so the marker holds the full program path
        // followed by its arguments.
        script.write("#!/bin/sh\necho \"$0 $*\" > \"" + programs.filePath(name + ".ran").toUtf8() +
                     "\"\n");
        // Closing flushes the text and gives up the write handle; Linux refuses to execute a file
        // still open for writing.
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                              QFileDevice::ExeOwner);
    }

    QTemporaryDir programs;
    dantrel::test::LogCapture log{QStringLiteral("com.dantrel.Permissions")};
};

TEST_F(SystemSettingsOpenerTests, SoundGatedPermissionsOpenTheSoundSettings) {
    for (const QString& anchor : {QString(Anchors::microphone), QString(Anchors::screenCapture),
                                  QString(Anchors::soundInput)}) {
        const auto commands = SystemSettingsOpener::candidateCommands(anchor);
        ASSERT_FALSE(commands.empty());
        EXPECT_EQ(commands.front().program, "pavucontrol");
    }
    EXPECT_TRUE(SystemSettingsOpener::candidateCommands(Anchors::accessibility).empty());
    EXPECT_TRUE(SystemSettingsOpener::candidateCommands(Anchors::inputMonitoring).empty());
    EXPECT_TRUE(SystemSettingsOpener::candidateCommands(QStringLiteral("Privacy_Other")).empty());
}

TEST_F(SystemSettingsOpenerTests, StartsTheFirstInstalledProgramWithItsArguments) {
    // pavucontrol is the first candidate but is absent here, so the choice falls to a later one.
    installFakeProgram("gnome-control-center");
    const SystemSettingsOpener opener({programs.path()});
    const auto command = opener.installedCommand(Anchors::microphone);
    ASSERT_TRUE(command);
    EXPECT_EQ(*command, (SystemSettingsOpener::Command{programs.filePath("gnome-control-center"),
                                                       {"sound"}}));

    // The same opener now picks pavucontrol, so programs are looked up when asked for, not once at
    // construction.
    installFakeProgram("pavucontrol");
    EXPECT_TRUE(opener.open(Anchors::microphone));
    const QString marker = programs.filePath("pavucontrol.ran");
    // The program runs in its own process, and the shell creates the marker before echo fills it,
    // so existence alone would be too early a sign.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return QFile(marker).size() > 0; }));
    QFile ran(marker);
    ASSERT_TRUE(ran.open(QIODevice::ReadOnly));
    EXPECT_EQ(ran.readAll().trimmed(), programs.filePath("pavucontrol").toUtf8() + " --tab=4");
}

TEST_F(SystemSettingsOpenerTests, NothingToOpenIsReportedNotFatal) {
    // With a program installed, the refusal below comes from the anchor having no candidates.
    installFakeProgram("pavucontrol");
    const SystemSettingsOpener opener({programs.path()});
    EXPECT_FALSE(opener.open(Anchors::accessibility));

    const QTemporaryDir empty;
    EXPECT_FALSE(SystemSettingsOpener({empty.path()}).open(Anchors::microphone));

    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[0].second,
              "No settings page to open for Privacy_Accessibility on this system");
    EXPECT_EQ(messages[1].second, "No settings page to open for Privacy_Microphone on this system");
}

} // namespace
} // namespace velmora
