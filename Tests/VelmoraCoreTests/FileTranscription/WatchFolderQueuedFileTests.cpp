/*
 * Pins down how a watched folder's file record is built, turned into JSON and read back. The small
 * cases check path clean-up in make and the strict shape that fromJson accepts. The long case
 * sends real files through the whole path: it sets their times on disk, lists and admits them,
 * persists the records, reopens the settings file and loads them again. It then recomputes each
 * date from the file system to check both the value and its written text.
 */
#include "VelmoraCore/FileTranscription/WatchFolderAdmission.h"
#include "VelmoraCore/FileTranscription/WatchFolderQueuedFile.h"
#include "VelmoraCore/FileTranscription/WatchFolderStoredFiles.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCoreTests/FileTranscription/WatchFolderTestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <charconv>
#include <string>

namespace velmora {
namespace {
namespace watchFolderQueuedFileTests {

namespace fs = std::filesystem;
using test::fileTime;

const QString pendingKey = ServiceInitialValues::WatchFolderManager::pendingKey.toString();

// Without a precision, std::to_chars writes the fewest digits that read back as the same double.
// It adds no terminating null, so the length comes from result.ptr.
QString shortestText(double value) {
    char buffer[64];
    const std::to_chars_result result = std::to_chars(std::begin(buffer), std::end(buffer), value);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

TEST(WatchFolderQueuedFileTests, MakeStandardisesThePathAndKeepsSizeAndDate) {
    const WatchFolderQueuedFile file = WatchFolderQueuedFile::make("/w//in/./a.wav", 42, 12.5);
    EXPECT_EQ(file, (WatchFolderQueuedFile{"/w/in/a.wav", 42, 12.5}));
}

TEST(WatchFolderQueuedFileTests, JsonHasThePathSizeAndDateAndDecodesOnlyThatShape) {
    // The size is 2^53 + 1, which a double cannot hold, so equality after the round trip shows
    // that sizes do not pass through a double. The negative date must survive too.
    const WatchFolderQueuedFile file{"/w/a.wav", 9'007'199'254'740'993, -0.25};
    const QJsonObject json = file.toJson();
    // QJsonObject::keys() returns sorted names, hence the alphabetical order.
    EXPECT_EQ(json.keys(), QStringList({"fileSizeBytes", "modificationDate", "path"}));
    EXPECT_EQ(WatchFolderQueuedFile::fromJson(json), file);

    // Unlike make, fromJson leaves the double slash in place. A whole number written as 3.0 is a
    // valid size, and an integer is a valid date.
    const auto decoded = WatchFolderQueuedFile::fromJson(
        QJsonObject{{"path", "/w//a.wav"}, {"fileSizeBytes", 3.0}, {"modificationDate", 7}});
    EXPECT_EQ(decoded, (WatchFolderQueuedFile{"/w//a.wav", 3, 7.0})) << "path kept as stored";

    struct Case {
        std::string name;
        QJsonValue value;
    };
    // Each object here has a single defect, so a rejection can only come from the member its name
    // points to.
    const QList<Case> malformed{
        {"not an object", QJsonArray{}},
        {"no path", QJsonObject{{"fileSizeBytes", 1}, {"modificationDate", 1}}},
        {"path not a text",
         QJsonObject{{"path", 1}, {"fileSizeBytes", 1}, {"modificationDate", 1}}},
        {"size with a fraction",
         QJsonObject{{"path", "/a.wav"}, {"fileSizeBytes", 1.5}, {"modificationDate", 1}}},
        {"size as text",
         QJsonObject{{"path", "/a.wav"}, {"fileSizeBytes", "1"}, {"modificationDate", 1}}},
        {"no date", QJsonObject{{"path", "/a.wav"}, {"fileSizeBytes", 1}}},
        {"date as text",
         QJsonObject{{"path", "/a.wav"}, {"fileSizeBytes", 1}, {"modificationDate", "1"}}},
    };
    for (const Case& testCase : malformed) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WatchFolderQueuedFile::fromJson(testCase.value), std::nullopt);
    }
}

// The stored date must read back as the very value a fresh look at the
// unchanged file gives, or every finished file would be queued again after
// a restart.
TEST(WatchFolderQueuedFileTests, StoredRecordsOfNanosecondTimesReadBackEqualToFreshOnes) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path folder = fs::path(root.path().toStdString()) / "Watched";
    fs::create_directory(folder);
    // The set covers both signs of the stored date: 978'307'200 gives 0, while 86'400.5 gives
    // -978'220'799.5.
    const QList<FileOperations::FileTime> times{
        fileTime(1'700'000'000, 123'456'789),
        fileTime(1'765'432'109, 999'999'999),
        fileTime(978'307'200, 0),
        fileTime(978'307'200, 1),
        fileTime(1'000'000'000, 100'000'000),
        fileTime(4'102'444'800, 7),
        fileTime(86'400, 500'000'000),
    };
    for (qsizetype index = 0; index < times.size(); ++index) {
        const fs::path file = folder / ("take" + std::to_string(index) + ".wav");
        test::writeFile(file, QByteArray(int(index) + 1, 'x'));
        test::setModificationTime(file, times[index]);
    }
    // Lies after the latest file time above, 4'102'444'800.
    const auto later = fileTime(5'000'000'000);
    const QList<WatchFolderQueuedFile> fresh =
        WatchFolderAdmission::admit(*FileOperations::standard()->contentsOfDirectory(folder), later)
            .candidates;
    // Stops here if a file was not admitted; otherwise two equally short lists could still compare
    // equal below.
    ASSERT_EQ(fresh.size(), times.size());

    const QString settingsPath = root.filePath("settings.json");
    const QString folderPath = QString::fromStdString(folder.string());
    {
        // The scope destroys this store before the next one opens the same path, so the loaded
        // records have to come from settings.json.
        UserDefaultsStore defaults(settingsPath);
        WatchFolderStoredFiles::persist(defaults, pendingKey, folderPath, fresh);
    }
    const UserDefaultsStore reopened(settingsPath);
    EXPECT_EQ(WatchFolderStoredFiles::load(reopened, pendingKey, folderPath), fresh);

    // Each date is written in the shortest form that reads back the same.
    const QString json = QString::fromUtf8(*reopened.data(pendingKey));
    QStringList writtenDates;
    // Captures the raw number text up to the next comma or brace, because parsing the JSON would
    // lose how the number was written.
    const QRegularExpression datePattern(QStringLiteral("\"modificationDate\":([^,}]+)"));
    for (const QRegularExpressionMatch& match : datePattern.globalMatch(json)) {
        writtenDates.append(match.captured(1));
    }
    for (const WatchFolderQueuedFile& file : fresh) {
        SCOPED_TRACE(file.path.toStdString());
        const FileOperations::FileTime time = test::modificationTime(file.path.toStdString());
        const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
        // The order of operations matters, since the sum is rounded to a double before the
        // subtraction. For 978'307'200 s plus 1 ns the sum rounds back to 978'307'200 and the date
        // is 0; subtracting first would give 1e-9 and break the exact comparison.
        const double expected =
            (double(seconds.time_since_epoch().count()) + double((time - seconds).count()) / 1e9) -
            978'307'200.0;
        EXPECT_EQ(file.modificationDate, expected);
        EXPECT_TRUE(writtenDates.contains(shortestText(expected))) << json.toStdString();
    }
}

} // namespace watchFolderQueuedFileTests
} // namespace
} // namespace velmora
