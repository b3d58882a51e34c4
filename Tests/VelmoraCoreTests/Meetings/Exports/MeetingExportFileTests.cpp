/*
 * Checks MeetingExportFile::write against real files in a temporary folder, which is removed when
 * the test ends. Success is an empty optional and failure a message, so the tests look at the
 * return value and then at what is on disk. The failure test locks a subfolder through
 * ReadOnlyFolder and reads the old file back after the lock is gone.
 */
#include "VelmoraCore/Meetings/Exports/MeetingExportFile.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

namespace velmora {
namespace {

// Gives an empty array when the file cannot be opened, so a missing file fails a comparison with
// non-empty text.
QByteArray contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A folder nothing can be written into: immutable for root, without write
// permission for anyone else. Undone on destruction.
class ReadOnlyFolder {
public:
    // Root ignores permission bits, hence the immutable flag there. holds_ becomes true only if
    // the chattr process exits with 0 or setPermissions succeeds.
    explicit ReadOnlyFolder(QString path) : path_(std::move(path)) {
        if (::geteuid() == 0) {
            holds_ =
                QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), path_}) == 0;
        } else {
            holds_ = QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    // Has to run before the enclosing QTemporaryDir is destroyed, or the locked folder could not
    // be emptied.
    ~ReadOnlyFolder() {
        if (::geteuid() == 0) {
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), path_});
        } else {
            QFile::setPermissions(path_, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner);
        }
    }
    // A copy would unlock the folder as soon as either object died.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool holds() const { return holds_; }

private:
    QString path_;
    bool holds_ = false;
};

TEST(MeetingExportFileTest, WritesUtf8AndReplacesAnEarlierFileWhole) {
    const QTemporaryDir folder;
    const QString target = folder.filePath(QStringLiteral("Sync.md"));
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    // Longer than the new content, so overwriting without truncation would leave its tail behind.
    earlier.write("an older and much longer export that must not linger at the end");
    earlier.close();

    const QString content = QStringLiteral("# Café sync \u2014 \U0001F680\n\nJürgen: ok");
    EXPECT_EQ(MeetingExportFile::write(content, target.toStdString()), std::nullopt);
    EXPECT_EQ(contents(target), content.toUtf8());
    // Nothing left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("Sync.md")});
}

TEST(MeetingExportFileTest, AnUnwritablePlaceIsReportedAndLeavesTheOldFile) {
    const QTemporaryDir folder;
    const QString locked = folder.filePath(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    const QString kept = locked + QStringLiteral("/Sync.txt");
    QFile earlier(kept);
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();
    {
        const ReadOnlyFolder readOnly(locked);
        if (!readOnly.holds()) {
            GTEST_SKIP() << "no way to make a folder read-only here";
        }
        // The existing file is itself still writable. Expecting a failure for it too means that
        // write needs the folder and does not overwrite the file in place.
        for (const QString& target : {kept, locked + QStringLiteral("/new.txt")}) {
            SCOPED_TRACE(target.toStdString());
            const std::optional<QString> failure =
                MeetingExportFile::write(QStringLiteral("new"), target.toStdString());
            ASSERT_TRUE(failure.has_value());
            EXPECT_FALSE(failure->isEmpty());
        }
    }
    EXPECT_EQ(contents(kept), QByteArray("earlier"));
    EXPECT_FALSE(QFile::exists(locked + QStringLiteral("/new.txt")));

    // A folder that is a file fails for everyone.
    const std::optional<QString> failure = MeetingExportFile::write(
        QStringLiteral("new"), (kept + QStringLiteral("/x.txt")).toStdString());
    EXPECT_TRUE(failure.has_value());
}

} // namespace
} // namespace velmora
