/*
 * Checks which changes in a real folder make the monitor call back. Each step changes files in the
 * watched folder or in a sibling outside it, turns the event loop once and compares the number of
 * callbacks since the previous check. Entries that appear, vanish or change their name are
 * reported, while changes to a file's content or attributes are not. Changes read in the same turn
 * are merged into one callback.
 */
#include "Support/EventLoopWait.h"
#include "VelmoraCore/FileTranscription/FolderEntryMonitor.h"
#include "VelmoraCoreTests/FileTranscription/WatchFolderTestFiles.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace velmora {
namespace {

namespace fs = std::filesystem;

class FolderEntryMonitorTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        fs::create_directory(folder);
        fs::create_directory(outside);
        std::error_code error;
        // Opened after both folders exist, so creating them does not count as a report.
        monitor = FolderEntryMonitor::open(
            folder, [this] { ++reports; }, error);
        ASSERT_TRUE(monitor) << error.message();
    }

    // The kernel queues an event during the call that caused it, so one turn
    // of the event loop delivers it.
    int reportsAfterOneTurn() {
        QCoreApplication::processEvents();
        // Reads and clears the counter in one step, so each check covers only what happened since
        // the one before.
        return std::exchange(reports, 0);
    }

    // The order of these members matters: both paths are built from root, and the monitor is
    // destroyed before root removes the temporary folder.
    QTemporaryDir root;
    const fs::path folder = fs::path(root.path().toStdString()) / "Watched";
    const fs::path outside = fs::path(root.path().toStdString()) / "Outside";
    std::unique_ptr<FolderEntryMonitor> monitor;
    int reports = 0;
};

TEST_F(FolderEntryMonitorTests, ReportsEntriesCreatedDeletedAndMovedInOrOut) {
    test::writeFile(folder / "a.wav");
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "created";

    fs::create_directory(folder / "sub");
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "folder created";

    test::writeFile(outside / "b.wav");
    EXPECT_EQ(reportsAfterOneTurn(), 0) << "outside the folder";
    ASSERT_EQ(std::rename((outside / "b.wav").c_str(), (folder / "b.wav").c_str()), 0);
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "moved in";

    // A rename changes two names in the folder, the old and the new, yet gives a single report.
    ASSERT_EQ(std::rename((folder / "b.wav").c_str(), (folder / "c.wav").c_str()), 0);
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "renamed within";

    ASSERT_EQ(std::rename((folder / "c.wav").c_str(), (outside / "c.wav").c_str()), 0);
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "moved out";

    fs::remove(folder / "a.wav");
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "deleted";

    // Fifty new files still give one report. A callback therefore says that something changed, not
    // what or how much, and its receiver has to look at the folder itself.
    for (int index = 0; index < 50; ++index) {
        test::writeFile(folder / ("burst" + std::to_string(index) + ".wav"));
    }
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "a burst read at once";
}

TEST_F(FolderEntryMonitorTests, ContentAndAttributeChangesAreNotReported) {
    test::writeFile(folder / "a.wav");
    // Uses up the report for the new file, so that it cannot be mistaken for one caused by the
    // changes below.
    ASSERT_EQ(reportsAfterOneTurn(), 1);

    std::ofstream(folder / "a.wav", std::ios::app) << "more audio";
    test::setModificationTime(folder / "a.wav", test::fileTime(1'000'000'000));
    fs::permissions(folder / "a.wav", fs::perms::owner_read, fs::perm_options::replace);
    test::writeFile(folder / "sub.wav");
    fs::remove(folder / "sub.wav");
    EXPECT_EQ(reportsAfterOneTurn(), 1) << "only the entry created and deleted";

    std::ofstream(folder / "a.wav", std::ios::app) << "still more";
    EXPECT_EQ(reportsAfterOneTurn(), 0);
}

TEST_F(FolderEntryMonitorTests, StopsReportingWhenDestroyed) {
    // Destroying the monitor ends the watch, so the file created next goes unnoticed.
    monitor.reset();
    test::writeFile(folder / "a.wav");
    EXPECT_EQ(reportsAfterOneTurn(), 0);
}

TEST_F(FolderEntryMonitorTests, WatchesAFileWithoutReportsAndFailsOnAMissingPath) {
    test::writeFile(outside / "plain.wav");
    std::error_code error;
    int fileReports = 0;
    const auto fileMonitor = FolderEntryMonitor::open(
        outside / "plain.wav", [&] { ++fileReports; }, error);
    ASSERT_TRUE(fileMonitor) << error.message();
    std::ofstream(outside / "plain.wav", std::ios::app) << "more";
    QCoreApplication::processEvents();
    EXPECT_EQ(fileReports, 0);

    // Failure is signalled by a null result with the reason in the error code, not by an
    // exception.
    EXPECT_EQ(FolderEntryMonitor::open(
                  folder / "missing", [] {}, error),
              nullptr);
    EXPECT_EQ(error, std::errc::no_such_file_or_directory);
    // The path leads through a regular file, which the system tells apart from a missing entry.
    EXPECT_EQ(FolderEntryMonitor::open(
                  outside / "plain.wav" / "below", [] {}, error),
              nullptr);
    EXPECT_EQ(error, std::errc::not_a_directory);
}

} // namespace
} // namespace velmora
