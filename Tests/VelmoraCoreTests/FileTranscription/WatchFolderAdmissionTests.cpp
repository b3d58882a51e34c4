/*
 * Checks which directory entries become queued files, in what order, and when the next settling
 * file will be ready. The first three tests work in memory against a fixed present time: one takes
 * single entries, one the extension list, and one a whole listing, where sorting and the next
 * settling time come in. The last test passes a real folder listing through the same admission, so
 * directories, links and hidden files carry the attributes that the file system gives them.
 */
#include "VelmoraCore/FileTranscription/WatchFolderAdmission.h"
#include "VelmoraCore/Support/ReferenceDateSupport.h"
#include "VelmoraCoreTests/FileTranscription/WatchFolderTestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::fileTime;
using Entry = FileOperations::DirectoryEntry;

// A fixed present keeps ages such as now - 2s + 1ns exact and independent of when the tests run.
const FileOperations::FileTime now = fileTime(1'800'000'000);

// Builds an entry that looks like a readable regular file without touching the disk. A test then
// changes one property, so a refusal can be traced to that property. Passing std::nullopt gives an
// entry whose date or size is unknown.
Entry regularFile(const fs::path& path, std::optional<FileOperations::FileTime> modified,
                  std::optional<qint64> size = 100) {
    Entry entry;
    entry.path = path;
    entry.attributesReadable = true;
    entry.isRegularFile = true;
    entry.fileSize = size;
    entry.modificationTime = modified;
    return entry;
}

double referenceSeconds(FileOperations::FileTime time) {
    return ReferenceDateSupport::secondsSinceReferenceDate(time);
}

TEST(WatchFolderAdmissionTests, AdmitsSettledRegularFilesOfAcceptedTypes) {
    const auto old = now - 1h;
    Entry unreadable = regularFile("/w/gone.wav", old);
    unreadable.attributesReadable = false;
    Entry folder = regularFile("/w/album.wav", old);
    folder.isRegularFile = false;
    folder.isDirectory = true;
    // Neither a regular file nor marked as a directory, so the .mp3 ending and the old date must
    // not be enough.
    Entry link = regularFile("/w/link.mp3", old);
    link.isRegularFile = false;

    struct Case {
        std::string name;
        Entry entry;
        std::optional<WatchFolderQueuedFile> expected;
    };
    // An entry has settled once its age reaches 2 s: exactly 2 s is admitted, 1 ns less is not,
    // and a future date gives a negative age and is refused. A missing date or size does not
    // refuse the entry; it is recorded as distantPast or 0.
    const QList<Case> cases{
        {"a wav file", regularFile("/w/a.wav", old), {{"/w/a.wav", 100, referenceSeconds(old)}}},
        {"an upper-case extension",
         regularFile("/w/B.WAV", old),
         {{"/w/B.WAV", 100, referenceSeconds(old)}}},
        {"a mixed-case video",
         regularFile("/w/c.MkV", old),
         {{"/w/c.MkV", 100, referenceSeconds(old)}}},
        {"a text file", regularFile("/w/notes.txt", old), std::nullopt},
        {"no extension", regularFile("/w/wav", old), std::nullopt},
        {"a trailing dot", regularFile("/w/a.", old), std::nullopt},
        {"a partial download", regularFile("/w/a.wav.part", old), std::nullopt},
        {"unreadable attributes", unreadable, std::nullopt},
        {"a folder", folder, std::nullopt},
        {"a link", link, std::nullopt},
        {"modified 1.9 s ago", regularFile("/w/a.wav", now - 1900ms), std::nullopt},
        {"modified 1 ns short of 2 s ago", regularFile("/w/a.wav", now - 2s + 1ns), std::nullopt},
        {"modified 2.0 s ago",
         regularFile("/w/a.wav", now - 2s),
         {{"/w/a.wav", 100, referenceSeconds(now - 2s)}}},
        {"dated in the future", regularFile("/w/a.wav", now + 1h), std::nullopt},
        {"no date: the distant past, never settling",
         regularFile("/w/a.wav", std::nullopt),
         {{"/w/a.wav", 100, WatchFolderQueuedFile::distantPast}}},
        {"no size: 0",
         regularFile("/w/a.wav", old, std::nullopt),
         {{"/w/a.wav", 0, referenceSeconds(old)}}},
        {"the path is standardised",
         regularFile("/w//./a.wav", old),
         {{"/w/a.wav", 100, referenceSeconds(old)}}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        EXPECT_EQ(WatchFolderAdmission::queuedFile(testCase.entry, now), testCase.expected);
    }
}

TEST(WatchFolderAdmissionTests, AcceptsExactlyTheSeventeenImportExtensionsInAnyCase) {
    const QStringList accepted{"wav",  "mp3", "m4a", "aac", "flac", "ogg", "opus", "wma", "caf",
                               "aiff", "aif", "mp4", "mov", "m4v",  "avi", "mkv",  "webm"};
    for (const QString& extension : accepted) {
        for (const QString& written : {extension, extension.toUpper()}) {
            EXPECT_TRUE(
                WatchFolderAdmission::hasAcceptedExtension(("/w/take." + written).toStdString()))
                << written.toStdString();
        }
    }
    // Near misses: wave and mpeg resemble accepted endings, and in .wav the leading dot begins the
    // file name, so there is no extension.
    for (const char* name : {"/w/take.txt", "/w/take.wave", "/w/take.mpeg", "/w/take", "/w/.wav"}) {
        EXPECT_FALSE(WatchFolderAdmission::hasAcceptedExtension(name)) << name;
    }
}

TEST(WatchFolderAdmissionTests, OrdersByDateThenPathAndTellsWhenTheFirstSettlingEntrySettles) {
    Entry hidden = regularFile("/w/.hidden.wav", now - 1h);
    hidden.isHidden = true;
    const QList<Entry> entries{
        regularFile("/w/c.wav", now - 10s),
        regularFile("/w/settling-late.wav", now - 500ms),
        regularFile("/w/b.wav", now - 20s),
        regularFile("/w/a.wav", now - 10s),
        regularFile("/w/undated.wav", std::nullopt),
        regularFile("/w/settling-early.wav", now - 1500ms),
        regularFile("/w/notes.txt", now),
        hidden,
    };
    // undated.wav counts as the distant past and comes first, b.wav is 20 s old, and a.wav and
    // c.wav share one date, so their paths decide. The two settling files are left out for now.
    const WatchFolderAdmission admission = WatchFolderAdmission::admit(entries, now);
    QStringList order;
    for (const WatchFolderQueuedFile& file : admission.candidates) {
        order.append(file.path);
    }
    EXPECT_EQ(order, QStringList({"/w/undated.wav", "/w/b.wav", "/w/a.wav", "/w/c.wav"}));
    // settling-early.wav is 1.5 s old and needs another 0.5 s; settling-late.wav needs 1.5 s. The
    // earlier moment is reported.
    EXPECT_EQ(admission.nextSettledTime, now + 500ms);
    EXPECT_EQ(admission.candidatePaths(),
              QSet<QString>({"/w/undated.wav", "/w/b.wav", "/w/a.wav", "/w/c.wav"}));

    // An hour later both settling files are admitted too: eight entries less notes.txt and the
    // hidden file make six, and nothing is left to wait for.
    const WatchFolderAdmission settled = WatchFolderAdmission::admit(entries, now + 1h);
    EXPECT_EQ(settled.candidates.size(), 6);
    EXPECT_EQ(settled.nextSettledTime, std::nullopt);
}

// A real folder listed by FileOperations: only the visible regular audio
// file is admitted, with its time stamp to the nanosecond.
TEST(WatchFolderAdmissionTests, ListedFolderAdmitsOnlyVisibleRegularAudioFiles) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path folder(root.path().toStdString());
    const auto stamp = fileTime(1'700'000'000, 123'456'789);
    test::writeFile(folder / "Take.WAV", "0123456789");
    // The date is set after writing, since a write gives the file a new modification time.
    test::setModificationTime(folder / "Take.WAV", stamp);
    test::writeFile(folder / ".hidden.wav");
    test::writeFile(folder / "notes.txt");
    test::writeFile(folder / "README");
    fs::create_directory(folder / "album.mp3");
    fs::create_symlink(folder / "Take.WAV", folder / "shortcut.wav");
    fs::create_symlink(folder / "missing.wav", folder / "dangling.wav");
    // The refused items get the same old date, so their age cannot be what keeps them out.
    for (const char* name : {".hidden.wav", "notes.txt", "README", "album.mp3"}) {
        test::setModificationTime(folder / name, stamp);
    }

    const auto entries = FileOperations::standard()->contentsOfDirectory(folder);
    ASSERT_TRUE(entries.has_value());
    const WatchFolderAdmission admission =
        WatchFolderAdmission::admit(*entries, fileTime(1'800'000'000));
    EXPECT_EQ(
        admission.candidates,
        QList<WatchFolderQueuedFile>({{QString::fromStdString((folder / "Take.WAV").string()), 10,
                                       ReferenceDateSupport::secondsSinceReferenceDate(stamp)}}));
    EXPECT_EQ(admission.nextSettledTime, std::nullopt);
}

} // namespace
} // namespace velmora
