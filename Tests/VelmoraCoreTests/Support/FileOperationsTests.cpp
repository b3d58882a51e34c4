/*
 * Checks on real files in a temporary folder that attributesOfItem and contentsOfDirectory report
 * full-precision modification times, and that a symbolic link reports its own time, not its
 * target's.
 */
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraCoreTests/FileTranscription/WatchFolderTestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

namespace fs = std::filesystem;

TEST(FileOperationsTests, ReportsModificationTimesToTheNanosecondOfTheItemItself) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const fs::path folder(root.path().toStdString());
    // The two times differ in seconds and in nanoseconds, so following the link or cutting the
    // fraction off would each fail a check below.
    const auto fileTime = test::fileTime(1'700'000'000, 123'456'789);
    const auto linkTime = test::fileTime(1'600'000'000, 1);
    test::writeFile(folder / "a.wav");
    test::setModificationTime(folder / "a.wav", fileTime);
    fs::create_symlink(folder / "a.wav", folder / "link.wav");
    test::setModificationTime(folder / "link.wav", linkTime);

    const auto file = FileOperations::standard()->attributesOfItem(folder / "a.wav");
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->modificationTime, fileTime);
    const auto link = FileOperations::standard()->attributesOfItem(folder / "link.wav");
    ASSERT_TRUE(link.has_value());
    EXPECT_EQ(link->modificationTime, linkTime);

    const auto listed = FileOperations::standard()->contentsOfDirectory(folder);
    ASSERT_TRUE(listed.has_value());
    ASSERT_EQ(listed->size(), 2);
    // Directory iteration has no fixed order, so the expected time is chosen by file name rather
    // than by position.
    for (const FileOperations::DirectoryEntry& entry : *listed) {
        EXPECT_EQ(entry.modificationTime, entry.path.filename() == "a.wav" ? fileTime : linkTime);
    }
}

} // namespace
} // namespace velmora
