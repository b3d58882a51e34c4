/*
 * Checks how notes entries are formatted, which file they go to and how they reach the disk. The
 * store gets a fixed clock, so the tests can compare whole files byte by byte. Most tests append
 * through a store on a temporary folder and then look at the file, its inode or its neighbours;
 * the default location is resolved through the application's own data folder. Failures have to
 * surface as PlatformError and leave what was there unchanged.
 */
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/FileTranscription/RunningNotesStore.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;
using enum RunningNotesFormat;

// 4 March 2025, 09:07 on the local clock.
const QDateTime entryTime(QDate(2025, 3, 4), QTime(9, 7, 42));

// Reads in binary mode, so that line breaks and bytes that are not UTF-8 are compared exactly as
// they were written.
std::string contents(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream bytes;
    bytes << stream.rdbuf();
    return bytes.str();
}

// Identifies the file behind a path. The number stays the same when a file is extended in place
// and changes when another file is moved over it.
ino_t inode(const fs::path& file) {
    struct stat attributes {};
    EXPECT_EQ(::stat(file.c_str(), &attributes), 0);
    return attributes.st_ino;
}

class RunningNotesStoreTest : public testing::Test {
protected:
    fs::path folder() const { return folder_.path().toStdString(); }
    // Without a directory the store falls back to its default folder. The clock is replaced by
    // entryTime, since each entry starts with the time of writing.
    RunningNotesStore store(std::optional<fs::path> notesDirectory) const {
        return RunningNotesStore(FileOperations::standard(), std::move(notesDirectory),
                                 [] { return entryTime; });
    }
    QString path(const fs::path& file) const { return QString::fromStdString(file.string()); }

    QTemporaryDir folder_;
};

TEST(RunningNotesFormatTests, RawValuesTitlesAndExtensions) {
    EXPECT_EQ(allRunningNotesFormats, (std::array{text, markdown}));
    EXPECT_EQ(toRawValue(text), "text");
    EXPECT_EQ(toRawValue(markdown), "markdown");
    EXPECT_EQ(title(text), "Plain Text");
    EXPECT_EQ(title(markdown), "Markdown");
    EXPECT_EQ(fileExtension(text), "txt");
    EXPECT_EQ(fileExtension(markdown), "md");
    EXPECT_EQ(runningNotesFormatFromRawValue("markdown"), markdown);
    EXPECT_EQ(runningNotesFormatFromRawValue("text"), text);
    // Titles and file extensions are not raw values, and case matters.
    for (const char* unknown : {"Markdown", "txt", "md", ""}) {
        EXPECT_EQ(runningNotesFormatFromRawValue(QString::fromUtf8(unknown)), std::nullopt);
    }
}

// The time ends in 42 seconds and the stamp still reads 09:07, so seconds are cut off and not
// rounded. White space is trimmed only at the two ends of the text. A text of nothing but white
// space still gives a full entry, with heading and rule around an empty body.
TEST(RunningNotesEntryTests, EntriesAreStampedToTheMinuteAndTrimmed) {
    struct Case {
        const char* name;
        QString text;
        RunningNotesFormat format;
        QByteArray entry;
    };
    const Case cases[] = {
        {"plain text", "Hello", text, "[2025-03-04 09:07]\nHello\n\n---\n\n"},
        {"markdown", "Hello", markdown, "## 2025-03-04 09:07\n\nHello\n\n---\n\n"},
        {"blank lines around, inner breaks kept", "\n\n  one\ntwo \n\n", markdown,
         "## 2025-03-04 09:07\n\none\ntwo\n\n---\n\n"},
        {"all white space gives an empty body", " \n\t ", text, "[2025-03-04 09:07]\n\n\n---\n\n"},
        {"UTF-8 text", "Grüße — 你好", text,
         "[2025-03-04 09:07]\nGr\xC3\xBC\xC3\x9F"
         "e \xE2\x80\x94 \xE4\xBD\xA0\xE5\xA5\xBD\n\n---\n\n"},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(RunningNotesStore::entry(expected.text, expected.format, entryTime),
                  expected.entry);
    }
}

TEST_F(RunningNotesStoreTest, WithoutAPathTheDefaultFileIsCreatedInTheApplicationFolder) {
    const fs::path notes =
        VelmoraDataLocations::resolve(FileOperations::standard()).velmoraDirectory / "RunningNotes";
    // Starts without the folder, so that the store has to create it and the files hold just the
    // entries written here.
    fs::remove_all(notes);
    EXPECT_EQ(RunningNotesStore::defaultNotesDirectory(FileOperations::standard()), notes);
    const RunningNotesStore defaultStore = store(std::nullopt);
    EXPECT_EQ(defaultStore.notesDirectory(), notes);
    EXPECT_EQ(defaultStore.defaultFileURL(text), notes / "Running Notes.txt");

    const fs::path written = defaultStore.append("Hello", std::nullopt, markdown);
    EXPECT_EQ(written, notes / "Running Notes.md");
    EXPECT_EQ(contents(written), "## 2025-03-04 09:07\n\nHello\n\n---\n\n");
    // A null string is treated like no path at all. The format picks the extension, so the two
    // formats go to separate default files.
    EXPECT_EQ(defaultStore.append("Hello", QString(), text), notes / "Running Notes.txt");
    EXPECT_EQ(contents(notes / "Running Notes.txt"), "[2025-03-04 09:07]\nHello\n\n---\n\n");
    fs::remove_all(notes);
}

TEST_F(RunningNotesStoreTest, AppendsFollowEachOtherWithOneRuleBetween) {
    const RunningNotesStore notes = store(folder());
    notes.append("one", std::nullopt, markdown);
    notes.append("two", std::nullopt, markdown);
    // Each entry brings its own closing rule and blank line, so the next one follows directly with
    // no separator added between them.
    EXPECT_EQ(contents(folder() / "Running Notes.md"),
              "## 2025-03-04 09:07\n\none\n\n---\n\n## 2025-03-04 09:07\n\ntwo\n\n---\n\n");
}

TEST_F(RunningNotesStoreTest, AnExplicitPathKeepsItsExtensionAndGetsItsFolders) {
    const RunningNotesStore notes = store(folder() / "default");
    // None of these folders exist yet, and the extension belongs to neither format. The format
    // still decides the layout, so the .log file gets a Markdown entry.
    const fs::path target = folder() / "a" / "b" / "journal.log";
    EXPECT_EQ(notes.resolvedFileURL(path(target), markdown), target);
    EXPECT_EQ(notes.append("Hello", path(target), markdown), target);
    EXPECT_EQ(contents(target), "## 2025-03-04 09:07\n\nHello\n\n---\n\n");
    // With an explicit path the default folder is not even created.
    EXPECT_FALSE(fs::exists(folder() / "default"));
    // The path is taken as given, spaces included.
    EXPECT_EQ(notes.resolvedFileURL(" x.md", text), fs::path(" x.md"));
}

TEST_F(RunningNotesStoreTest, AnExistingFileIsOnlyAppendedTo) {
    const fs::path target = folder() / "notes.txt";
    // Bytes that are not UTF-8 and no final line break: reading and rewriting
    // the file as text would change them.
    const std::string earlier("earlier \xFF\xFE entry", 16);
    std::ofstream(target, std::ios::binary) << earlier;
    const ino_t before = inode(target);

    store(folder()).append("Hello", path(target), text);
    // The entry starts right after the last earlier byte; no line break is put in between.
    EXPECT_EQ(contents(target), earlier + "[2025-03-04 09:07]\nHello\n\n---\n\n");
    // The same inode shows that the file was extended in place. Writing a copy and renaming it
    // over the original would pass the content check but fail here.
    EXPECT_EQ(inode(target), before);
}

TEST_F(RunningNotesStoreTest, ANewFileIsWrittenWholeWithNothingBeside) {
    store(folder()).append("Hello", std::nullopt, text);
    QStringList names;
    // A temporary file left over from writing would show up as a second name.
    for (const auto& entry : fs::directory_iterator(folder())) {
        names.append(QString::fromStdString(entry.path().filename().string()));
    }
    EXPECT_EQ(names, QStringList{"Running Notes.txt"});
}

TEST_F(RunningNotesStoreTest, AParentThatIsARegularFileThrowsAndWritesNothing) {
    const fs::path blocker = folder() / "blocker";
    std::ofstream(blocker) << "keep";
    const fs::path target = blocker / "notes.md";
    EXPECT_THROW(store(folder()).append("Hello", path(target), markdown), PlatformError);
    EXPECT_EQ(contents(blocker), "keep");

    // Here the regular file sits further up, so creating the missing folders is what fails, not
    // just opening the file.
    const fs::path deeper = blocker / "more" / "notes.md";
    EXPECT_THROW(store(folder()).append("Hello", path(deeper), markdown), PlatformError);
    EXPECT_EQ(contents(blocker), "keep");
}

TEST_F(RunningNotesStoreTest, AFolderAtTheTargetPathThrows) {
    fs::create_directories(folder() / "Running Notes.md");
    EXPECT_THROW(store(folder()).append("Hello", std::nullopt, markdown), PlatformError);
    // The folder must not be taken as a place to put the notes file in.
    EXPECT_TRUE(fs::is_empty(folder() / "Running Notes.md"));
}

} // namespace
} // namespace velmora
