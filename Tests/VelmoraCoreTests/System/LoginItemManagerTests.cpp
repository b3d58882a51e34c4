/*
 * Runs LoginItemManager against a temporary configuration folder and checks what ends up on disk,
 * what isEnabled() answers and what is logged. Apart from the test of the default path, the tests
 * pass the manager an entry path inside that folder, so the user's own autostart entries stay out
 * of play. Successful changes are expected as info messages, failed ones as warnings, and the
 * exact message counts also prove that isEnabled() logs nothing. The cases cover a fresh entry, a
 * hidden one, one under the earlier file name, odd executable paths and obstacles in the file
 * system.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/System/LoginItemManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using dantrel::test::LogCapture;

// Gives an empty array when the file cannot be opened, so a missing entry shows up as a failed
// comparison and not as a crash.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates or truncates the file but never its folder, so the folder has to exist before the call.
// A failed open ends just this helper and marks the test as failed; the calling test runs on.
void writeFile(const QString& path, const QByteArray& contents) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(contents);
}

// Returns the first line that starts with Exec=, without its line break, or an empty array if
// there is none. A raw line break inside the value would cut the result short, which the quoting
// test relies on.
QByteArray execLine(const QByteArray& entry) {
    for (const QByteArray& line : entry.split('\n')) {
        if (line.startsWith("Exec=")) {
            return line;
        }
    }
    return {};
}

class LoginItemManagerTests : public testing::Test {
protected:
    QString autostartFolder() const { return configHome.filePath("autostart"); }
    QString entryPath() const {
        return configHome.filePath("autostart/com.dantrel.Dantrel.desktop");
    }
    // Shares the folder with entryPath() but has another file name, so both entries can exist at
    // once and the desktop would start the program twice.
    QString legacyEntryPath() const { return configHome.filePath("autostart/dantrel.desktop"); }

    QTemporaryDir configHome;
    // The tests compare the number of messages exactly, so a further log line in this category
    // during enabling or disabling makes them fail.
    LogCapture log{QStringLiteral("com.dantrel.LoginItem")};
};

TEST_F(LoginItemManagerTests, DefaultEntryLivesInTheXdgAutostartFolder) {
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // The path is derived from XDG_CONFIG_HOME at the time of the call, so the variable has to
    // point at the temporary folder before this line.
    const QString path = LoginItemManager::defaultAutostartFilePath();
    qputenv("XDG_CONFIG_HOME", saved);
    EXPECT_EQ(path, entryPath());
}

TEST_F(LoginItemManagerTests, EnablingWritesTheEntryAndDisablingRemovesOnlyIt) {
    LoginItemManager manager(entryPath(), QStringLiteral("/usr/bin/dantrel"));
    EXPECT_FALSE(manager.isEnabled());

    manager.setEnabled(true);
    EXPECT_TRUE(manager.isEnabled());
    // The whole file is compared, so the order of the keys and the final line break count too. The
    // path is quoted even though it holds no special character.
    EXPECT_EQ(readFile(entryPath()), "[Desktop Entry]\n"
                                     "Type=Application\n"
                                     "Name=Dantrel\n"
                                     "Exec=\"/usr/bin/dantrel\"\n"
                                     "Terminal=false\n"
                                     "X-GNOME-Autostart-enabled=true\n");
    // Written after enabling because the temporary folder starts out empty: setEnabled(true) is
    // what creates the autostart folder, and writeFile() would fail without it.
    const QString neighbour = QDir(autostartFolder()).filePath("other.desktop");
    writeFile(neighbour, "[Desktop Entry]\nType=Application\nExec=other\n");

    manager.setEnabled(false);
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_FALSE(QFileInfo::exists(entryPath()));
    EXPECT_TRUE(QFileInfo::exists(neighbour));
    EXPECT_TRUE(QFileInfo(autostartFolder()).isDir());

    // Stops the test here on a wrong count, since the indexing below would otherwise run past the
    // end of the list.
    ASSERT_EQ(log.messages().size(), 2);
    EXPECT_EQ(log.messages()[0],
              std::make_pair(QtInfoMsg, QStringLiteral("Login item registered")));
    EXPECT_EQ(log.messages()[1],
              std::make_pair(QtInfoMsg, QStringLiteral("Login item unregistered")));
}

TEST_F(LoginItemManagerTests, EnablingReplacesAHiddenEntry) {
    QDir().mkpath(autostartFolder());
    writeFile(entryPath(), "[Desktop Entry]\nType=Application\nExec=old\nHidden=true\n");
    LoginItemManager manager(entryPath(), QStringLiteral("/opt/dantrel/dantrel"));
    EXPECT_FALSE(manager.isEnabled()) << "a hidden entry does not start anything";

    manager.setEnabled(true);
    EXPECT_TRUE(manager.isEnabled());
    EXPECT_EQ(execLine(readFile(entryPath())), "Exec=\"/opt/dantrel/dantrel\"");
    // QDir::Hidden matters here: without it a leftover temporary file whose name starts with a dot
    // would not be listed and the check would pass wrongly.
    EXPECT_EQ(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"com.dantrel.Dantrel.desktop"})
        << "no temporary file is left behind";
}

TEST_F(LoginItemManagerTests, AnEntryUnderTheEarlierNameCountsAndMakesWayForTheNewOne) {
    const QByteArray legacy = "[Desktop Entry]\nType=Application\nExec=dantrel\n";
    QDir().mkpath(autostartFolder());
    LoginItemManager manager(entryPath(), QStringLiteral("/usr/bin/dantrel"));

    writeFile(legacyEntryPath(), legacy);
    // With the new entry absent, the earlier file by itself is enough for the item to count as
    // enabled.
    EXPECT_TRUE(manager.isEnabled());
    manager.setEnabled(true);
    EXPECT_EQ(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{"com.dantrel.Dantrel.desktop"})
        << "one entry starts one copy";

    // The new entry from the step above is still there, so now both files exist and disabling has
    // to remove both.
    writeFile(legacyEntryPath(), legacy);
    manager.setEnabled(false);
    EXPECT_FALSE(manager.isEnabled());
    EXPECT_TRUE(QDir(autostartFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // This time the earlier file stands alone. The missing new entry must not end the removal
    // early.
    writeFile(legacyEntryPath(), legacy);
    manager.setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(legacyEntryPath())) << "the earlier entry alone is removed too";
}

TEST_F(LoginItemManagerTests, ExecutablePathIsQuotedAsOneArgument) {
    struct Case {
        const char* name;
        QString executable;
        QByteArray exec;
    };
    // Two layers of escaping add up in the expected values. Quoting puts a backslash before a
    // quote, backtick, dollar sign or backslash, and the string escaping of desktop files then
    // doubles each backslash. So $ becomes \$ and then \\$, while a single backslash becomes two
    // and then four. A percent sign is doubled, and a line break turns into the two characters \n.
    const Case cases[] = {
        {"plain path", "/usr/bin/dantrel", R"(Exec="/usr/bin/dantrel")"},
        {"blank in a folder name", "/home/a b/dantrel", R"(Exec="/home/a b/dantrel")"},
        {"shell characters stay literal", "/opt/$HOME/`x`/\"q\"/dantrel",
         R"(Exec="/opt/\\$HOME/\\`x\\`/\\"q\\"/dantrel")"},
        {"percent is not a field code", "/opt/100%/dantrel %f", R"(Exec="/opt/100%%/dantrel %%f")"},
        {"backslash", "/opt/a\\b/dantrel", R"(Exec="/opt/a\\\\b/dantrel")"},
        {"a line break cannot start a new key", "/opt/x\nHidden=true/dantrel",
         R"(Exec="/opt/x\nHidden=true/dantrel")"},
    };
    for (const Case& c : cases) {
        LoginItemManager manager(entryPath(), c.executable);
        // All cases share one entry path, so from the second case on this also checks that
        // enabling rewrites an entry that already exists.
        manager.setEnabled(true);
        const QByteArray entry = readFile(entryPath());
        EXPECT_EQ(execLine(entry), c.exec) << c.name;
        // The entry has six lines with one line break each. A line break let through from the path
        // would make it seven and turn Hidden=true/dantrel into a line of its own.
        EXPECT_EQ(entry.count('\n'), 6) << c.name;
        EXPECT_TRUE(manager.isEnabled()) << c.name;
    }
}

TEST_F(LoginItemManagerTests, DisablingWithoutAnEntryIsLoggedAndHarmless) {
    LoginItemManager manager(entryPath(), QStringLiteral("/usr/bin/dantrel"));
    manager.setEnabled(false);
    EXPECT_FALSE(manager.isEnabled());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].first, QtWarningMsg);
    EXPECT_EQ(log.messages()[0].second,
              "Failed to update login item: The login item is not registered.");
}

TEST_F(LoginItemManagerTests, FailedWriteIsLoggedAndLeavesTheItemDisabled) {
    // A file where the autostart folder should be.
    writeFile(autostartFolder(), "not a folder");
    LoginItemManager manager(entryPath(), QStringLiteral("/usr/bin/dantrel"));
    manager.setEnabled(true);
    EXPECT_FALSE(manager.isEnabled());
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].first, QtWarningMsg);
    // Just the prefix is compared; the reason after it is left open.
    EXPECT_TRUE(log.messages()[0].second.startsWith("Failed to update login item: "));
    // The file in the way must survive: making room for the folder by deleting it would destroy
    // the user's data.
    EXPECT_EQ(readFile(autostartFolder()), "not a folder");
}

TEST_F(LoginItemManagerTests, DisablingNeverRemovesAFolderInTheEntrysPlace) {
    // mkpath() makes a folder that bears the entry's own file name. The file put inside would
    // vanish if disabling removed the path recursively.
    QDir().mkpath(entryPath());
    writeFile(QDir(entryPath()).filePath("keep.txt"), "keep");
    LoginItemManager manager(entryPath(), QStringLiteral("/usr/bin/dantrel"));
    // Something exists at the entry path, yet a folder starts nothing, so existence alone must not
    // count as enabled.
    EXPECT_FALSE(manager.isEnabled());

    manager.setEnabled(false);
    EXPECT_EQ(readFile(QDir(entryPath()).filePath("keep.txt")), "keep");
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0].first, QtWarningMsg);
}

} // namespace
} // namespace velmora
