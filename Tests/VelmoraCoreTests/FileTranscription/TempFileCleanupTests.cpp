/*
 * Checks which leftover recordings the cleanup removes, by name and by age, and what it counts and
 * logs. Creation dates cannot easily be set on real files, so a thin layer over the real file
 * operations reports dates chosen by the test and can refuse to remove certain names. The files
 * themselves are real and lie in a temporary folder, so each test can see on disk what is gone. A
 * fixed start time makes the age limits exact; the last test uses real dates and the real clock
 * instead.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/FileTranscription/TempFileCleanup.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>

namespace velmora {
namespace {
namespace tempFileCleanupTests {

namespace fs = std::filesystem;
using dantrel::test::LogCapture;

// Every age in these tests is counted back from this moment, which cleanup() passes as the current
// time.
const QDateTime runStart(QDate(2025, 3, 4), QTime(9, 0), QTimeZone::utc());
const QString logCategory = QStringLiteral("com.dantrel.TempCleanup");

// The real file system, except that the listing reports the creation dates
// the test set (by file name; none where the test says so) and that chosen
// names cannot be removed.
class DatedFileOperations final : public FileOperations {
public:
    // A name that is not in the map keeps its real creation date, while a name mapped to no value
    // is reported as having none.
    QMap<QString, std::optional<QDateTime>> creationDates;
    QStringList undeletable;

    std::optional<QList<DirectoryEntry>>
    contentsOfDirectory(const fs::path& folder) const override {
        // The real listing decides which entries exist, and a listing that failed is passed on as
        // it is. Only the dates are replaced.
        auto entries = FileOperations::contentsOfDirectory(folder);
        if (entries) {
            for (DirectoryEntry& entry : *entries) {
                const QString name = QString::fromStdString(entry.path.filename().string());
                if (creationDates.contains(name)) {
                    entry.creationDate = creationDates.value(name);
                }
            }
        }
        return entries;
    }
    void removeItem(const fs::path& path) const override {
        // Throws before the disk is touched, so the file is still there afterwards, as with a real
        // permission error.
        if (undeletable.contains(QString::fromStdString(path.filename().string()))) {
            throw PlatformError(QStringLiteral("POSIX"), EACCES,
                                QStringLiteral("Could not remove: Permission denied"));
        }
        FileOperations::removeItem(path);
    }
};

class TempFileCleanupTest : public testing::Test {
protected:
    fs::path folder() const { return folder_.path().toStdString(); }

    // A file of the given age in seconds at the start of the run.
    fs::path file(const QString& name, std::optional<double> ageSeconds = 3600.0) {
        const fs::path path = folder() / name.toStdString();
        std::ofstream(path) << "RIFF";
        setAge(name, ageSeconds);
        return path;
    }
    // The name is the bare file name, whatever folder the file is in. A positive age gives a date
    // before the start of the run and a negative one a date after it. Dates are kept to the
    // millisecond, so an age of 299.999 seconds stays below a limit of 300.
    void setAge(const QString& name, std::optional<double> ageSeconds) {
        files_->creationDates.insert(
            name, ageSeconds ? std::optional(runStart.addMSecs(-qint64(*ageSeconds * 1000)))
                             : std::nullopt);
    }
    int cleanup(double minAge = 300.0) const {
        return TempFileCleanup::cleanupStaleTempFiles(folder(), minAge, files_,
                                                      [] { return runStart; });
    }
    // Looks at the entry itself and does not follow links. A plain existence check would report a
    // dangling link as missing whether or not it had been removed.
    bool exists(const QString& name) const {
        return fs::exists(fs::symlink_status(folder() / name.toStdString()));
    }

    QTemporaryDir folder_;
    // Shared with the cleanup, so dates and refusals set during a test take effect in the next
    // run.
    std::shared_ptr<DatedFileOperations> files_ = std::make_shared<DatedFileOperations>();
};

TEST_F(TempFileCleanupTest, RemovesMatchingRecordingsAtLeastMinAgeOld) {
    struct Case {
        QString name;
        std::optional<double> age;
        bool removed;
    };
    // The name has to start with "velmora_" and end with ".wav", both in exact case. An age equal
    // to the limit is enough: 300.0 goes and 299.999 stays. A file with no creation date, or with
    // one in the future, is kept. A UUID after the number protects a file in upper or lower case,
    // but not when the name starts with "velmora_import_".
    const Case cases[] = {
        {"velmora_1700000000_ABC.wav", 301.0, true},
        {"velmora_1700000001_ABC.wav", 299.0, false},
        {"velmora_1700000002_ABC.wav", 300.0, true},
        {"velmora_1700000003_ABC.wav", 299.999, false},
        {"velmora_import_1700000000_x.wav", 301.0, true},
        {"velmora_.wav", 4000.0, true},
        {"velmora_1700000004_ABC.wav", std::nullopt, false},
        {"velmora_1700000005_ABC.wav", -60.0, false},
        {"velmora_1.WAV", 4000.0, false},
        {"Velmora_1.wav", 4000.0, false},
        {"velmora_1.m4a", 4000.0, false},
        {".velmora_1.wav", 4000.0, false},
        {"velmora_1.wav.part", 4000.0, false},
        {"my_velmora_1.wav", 4000.0, false},
        // A dictation's take, however old, is the interrupted takes' recovery's.
        {"velmora_1700000006_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.wav", 4000.0, false},
        {"velmora_1700000007_0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0.wav", 301.0, false},
        {"velmora_import_1700000008_0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0.wav", 301.0, true},
    };
    // All files are in place before the single run, so it has to tell them apart side by side.
    for (const Case& entry : cases) {
        file(entry.name, entry.age);
    }
    EXPECT_EQ(cleanup(), 5);
    for (const Case& entry : cases) {
        EXPECT_EQ(exists(entry.name), !entry.removed) << entry.name.toStdString();
    }
}

TEST_F(TempFileCleanupTest, OnlyDirectEntriesAreJudgedAndMatchingFoldersGoWhole) {
    const fs::path nested = folder() / "recordings";
    fs::create_directories(nested);
    std::ofstream(nested / "velmora_1_old.wav") << "RIFF";
    // The nested file matches by name and age, so it can survive only because the cleanup does not
    // go into subfolders.
    setAge("velmora_1_old.wav", 4000.0);
    const fs::path matchingFolder = folder() / "velmora_folder.wav";
    fs::create_directories(matchingFolder / "inner");
    std::ofstream(matchingFolder / "inner" / "data") << "x";
    setAge("velmora_folder.wav", 4000.0);

    // The matching folder is removed with everything inside and counts as one item.
    EXPECT_EQ(cleanup(), 1);
    EXPECT_TRUE(fs::exists(nested / "velmora_1_old.wav"));
    EXPECT_FALSE(exists("velmora_folder.wav"));
}

TEST_F(TempFileCleanupTest, AMatchingLinkIsRemovedItselfNeverFollowed) {
    QTemporaryDir elsewhere;
    const fs::path outside = fs::path(elsewhere.path().toStdString());
    std::ofstream(outside / "keep.txt") << "keep";
    fs::create_directories(outside / "folder");
    std::ofstream(outside / "folder" / "keep.txt") << "keep";
    fs::create_symlink(outside / "keep.txt", folder() / "velmora_1_file.wav");
    fs::create_symlink(outside / "folder", folder() / "velmora_2_folder.wav");
    // The target of this link does not exist, so the cleanup must be able to remove a link without
    // resolving it.
    fs::create_symlink(outside / "missing", folder() / "velmora_3_dangling.wav");
    for (const char* name :
         {"velmora_1_file.wav", "velmora_2_folder.wav", "velmora_3_dangling.wav"}) {
        setAge(QString::fromUtf8(name), 4000.0);
    }

    EXPECT_EQ(cleanup(), 3);
    EXPECT_FALSE(exists("velmora_1_file.wav"));
    EXPECT_FALSE(exists("velmora_2_folder.wav"));
    EXPECT_FALSE(exists("velmora_3_dangling.wav"));
    // Following the links would have deleted these files outside the cleaned folder.
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));
    EXPECT_TRUE(fs::exists(outside / "folder" / "keep.txt"));
}

TEST_F(TempFileCleanupTest, AFailedRemovalIsLoggedAndNotCounted) {
    file("velmora_1_locked.wav");
    file("velmora_2_free.wav");
    files_->undeletable = {"velmora_1_locked.wav"};
    // The capture has to exist before the run, or the messages would be missed.
    const LogCapture log(logCategory);

    EXPECT_EQ(cleanup(), 1);
    EXPECT_TRUE(exists("velmora_1_locked.wav"));
    EXPECT_FALSE(exists("velmora_2_free.wav"));
    // The failure is logged as critical with the file's name and the error text. The run still
    // reaches its closing summary, which counts only the file that is really gone.
    EXPECT_EQ(log.messages(),
              (QList<std::pair<QtMsgType, QString>>{
                  {QtCriticalMsg, "Failed to clean up temp file velmora_1_locked.wav: Could not "
                                  "remove: Permission denied"},
                  {QtInfoMsg, "Cleaned up 1 stale temp recording file(s)"},
              }));
}

// One file matches by name but is only 10 seconds old against a limit of 300; the other is old
// enough but has the wrong name. A missing folder gives 0 and no error. The summary is left out
// when nothing was removed.
TEST_F(TempFileCleanupTest, NothingRemovedOrNoFolderLogsNothing) {
    file("velmora_1_recent.wav", 10.0);
    file("notes.txt");
    const LogCapture log(logCategory);
    EXPECT_EQ(cleanup(), 0);
    EXPECT_EQ(TempFileCleanup::cleanupStaleTempFiles(folder() / "missing", 0.0, files_), 0);
    EXPECT_TRUE(log.messages().isEmpty());
    EXPECT_TRUE(exists("velmora_1_recent.wav"));
}

TEST_F(TempFileCleanupTest, RealCreationDatesAreReadWithTheCurrentTime) {
    const fs::path fresh = folder() / "velmora_1_fresh.wav";
    std::ofstream(fresh) << "RIFF";
    // Uses the standard file operations and passes no clock, so both the creation date and the
    // current time are real. Since a file without a creation date is kept, the second run can
    // remove this one only if the file system reports such a date.
    const auto standard = FileOperations::standard();
    EXPECT_EQ(TempFileCleanup::cleanupStaleTempFiles(folder(), 3600.0, standard), 0);
    EXPECT_TRUE(fs::exists(fresh));
    // With a limit of zero, a file created a moment ago is already old enough.
    EXPECT_EQ(TempFileCleanup::cleanupStaleTempFiles(folder(), 0.0, standard), 1);
    EXPECT_FALSE(fs::exists(fresh));
}

} // namespace tempFileCleanupTests
} // namespace
} // namespace velmora
