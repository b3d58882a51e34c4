/*
 * Checks three services built on desktop entry files: reading an application's name, splitting an
 * Exec line into arguments, and finding the command that starts an application. The name test
 * writes into the user's generic data location, while the launch test points the XDG variables at
 * a temporary folder. A launch command is an Exec line already split and freed of field codes, so
 * the splitting rules apply to it too.
 */
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/System/Apps/DesktopEntryNames.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace velmora {
namespace {

// Creates the folder when needed. The file is closed on return, so the calls that follow see its
// full content.
void writeEntry(const QString& folder, const QString& fileName, const QByteArray& content) {
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + u'/' + fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

TEST(DesktopEntryNamesTests, FindsTheEntrysNameInItsMainGroup) {
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // The file sets traps before the real key: a commented name, a name in an action group, and
    // GenericName. Spaces around "=" and at the end of the value are not part of the name.
    writeEntry(data + QStringLiteral("/applications"), QStringLiteral("notes.desktop"),
               "# Name=Commented\n[Desktop Action new]\nName=New Note\n"
               "[Desktop Entry]\nGenericName=Editor\nName = Notes \n");
    writeEntry(data + QStringLiteral("/applications"), QStringLiteral("nameless.desktop"),
               "[Desktop Entry]\nExec=nameless\n");
    // This entry really exists one level above the applications folder, so the lookup of
    // "../outside" below fails because of its path and not for want of a file.
    writeEntry(data, QStringLiteral("outside.desktop"), "[Desktop Entry]\nName=Outside\n");

    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("notes")), QStringLiteral("Notes"));
    // The id may be given with or without the file suffix.
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("notes.desktop")),
              QStringLiteral("Notes"));
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("nameless")), std::nullopt);
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("missing")), std::nullopt);
    // Ids come from other programs' windows: never a path out of the folder.
    EXPECT_EQ(DesktopEntryNames::applicationName(QStringLiteral("../outside")), std::nullopt);
}

TEST(DesktopEntryNamesTests, SplitsExecByTheQuotingRulesAndDropsFieldCodes) {
    struct Case {
        QString exec;
        QStringList arguments;
    };
    // A field code standing alone leaves no argument, one inside an argument is cut out
    // ("--file=%f" becomes "--file="), and "%%" gives "%". Value escapes are undone before the
    // quoting: two backslashes and "$c" in the file become one backslash and "$c", which the
    // quoting rules then reduce to "$c". Text inside quotes stays one argument, semicolon
    // included.
    const std::vector<Case> cases{
        {QStringLiteral("firefox %u"), {QStringLiteral("firefox")}},
        {QStringLiteral("  app  --new-window   %F "),
         {QStringLiteral("app"), QStringLiteral("--new-window")}},
        {QStringLiteral("app --rate=100%% --file=%f"),
         {QStringLiteral("app"), QStringLiteral("--rate=100%"), QStringLiteral("--file=")}},
        {QStringLiteral("\"/opt/My App/run\" \"a \\\"b\\\" \\\\$c\""),
         {QStringLiteral("/opt/My App/run"), QStringLiteral("a \"b\" $c")}},
        {QStringLiteral("sh -c \"echo \\\\$1; rm -rf x\" %i %c"),
         {QStringLiteral("sh"), QStringLiteral("-c"), QStringLiteral("echo $1; rm -rf x")}},
        // The value's own escapes come first.
        {QStringLiteral("app\\sarg"), {QStringLiteral("app"), QStringLiteral("arg")}},
        {QStringLiteral("%U"), {}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.exec.toStdString());
        EXPECT_EQ(DesktopEntryNames::splitExec(testCase.exec), testCase.arguments);
    }
}

TEST(DesktopEntryNamesTests, FindsTheLaunchCommandByIdOrNameInDataFolderOrder) {
    // Declared first and so destroyed last: the folder exists for as long as the variables point
    // into it.
    const QTemporaryDir folder;
    const dantrel::test::ScopedEnvironmentVariable dataHome(
        "XDG_DATA_HOME", folder.filePath(QStringLiteral("home")).toUtf8());
    // With this colon-separated list the search order is home, first, second.
    const dantrel::test::ScopedEnvironmentVariable dataDirs(
        "XDG_DATA_DIRS", (folder.filePath(QStringLiteral("first")) + u':' +
                          folder.filePath(QStringLiteral("second")))
                             .toUtf8());
    writeEntry(folder.filePath(QStringLiteral("home/applications")),
               QStringLiteral("editor.desktop"),
               "[Desktop Entry]\nName=Text Editor\nExec=home-editor %F\n");
    // Has the same id as the entry in the home folder and is hidden by it completely: even its own
    // name, "Shadowed", finds nothing.
    writeEntry(folder.filePath(QStringLiteral("first/applications")),
               QStringLiteral("editor.desktop"),
               "[Desktop Entry]\nName=Shadowed\nExec=system-editor\n");
    // The subfolder makes the id "org-viewer".
    writeEntry(folder.filePath(QStringLiteral("first/applications/org")),
               QStringLiteral("viewer.desktop"),
               "[Desktop Entry]\nName=Picture Viewer\nExec=viewer\n");
    writeEntry(folder.filePath(QStringLiteral("first/applications")),
               QStringLiteral("gone.desktop"),
               "[Desktop Entry]\nName=Gone\nHidden=true\nExec=gone\n");
    // A working entry with the id of the hidden one above. Finding it would mean that the search
    // went on past the folder that decides.
    writeEntry(folder.filePath(QStringLiteral("second/applications")),
               QStringLiteral("gone.desktop"), "[Desktop Entry]\nName=Gone\nExec=gone-too\n");
    writeEntry(folder.filePath(QStringLiteral("second/applications")),
               QStringLiteral("noexec.desktop"), "[Desktop Entry]\nName=No Exec\n");

    EXPECT_EQ(DesktopEntryNames::launchCommand(QStringLiteral("TEXT editor")),
              QStringList{QStringLiteral("home-editor")});
    // Matches the id, since the displayed name is "Text Editor". Case is ignored for ids as well
    // as for names.
    EXPECT_EQ(DesktopEntryNames::launchCommand(QStringLiteral("Editor")),
              QStringList{QStringLiteral("home-editor")});
    EXPECT_EQ(DesktopEntryNames::launchCommand(QStringLiteral("Shadowed")), std::nullopt);
    EXPECT_EQ(DesktopEntryNames::launchCommand(QStringLiteral("org-viewer")),
              QStringList{QStringLiteral("viewer")});
    EXPECT_EQ(DesktopEntryNames::launchCommand(QStringLiteral("picture viewer")),
              QStringList{QStringLiteral("viewer")});
    // A hidden entry hides the same id further down.
    EXPECT_EQ(DesktopEntryNames::launchCommand(QStringLiteral("gone")), std::nullopt);
    // The entry is found by name, but without an Exec line there is nothing to start.
    EXPECT_EQ(DesktopEntryNames::launchCommand(QStringLiteral("No Exec")), std::nullopt);
    EXPECT_EQ(DesktopEntryNames::launchCommand(QString()), std::nullopt);
}

} // namespace
} // namespace velmora
