/*
 * Drives a watch folder manager through whole sessions over a real temporary folder and a real
 * settings file, while a manual clock and a scripted handler control time and outcomes. A test
 * puts files in the folder, starts watching, runs the event loop until the handler is called, and
 * then compares the manager's lists with those in the settings. Timers fire when the test advances
 * the clock, and what they cause still needs the event loop to turn afterwards. The manager's time
 * of day is derived from the same clock, so retry delays and file ages move together.
 */
#include "Support/EventLoopWait.h"
#include "Support/LogCapture.h"
#include "Support/ManualClock.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/FileTranscription/WatchFolderStoredFiles.h"
#include "VelmoraCore/Preferences/ServiceInitialValues.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/ReferenceDateSupport.h"
#include "VelmoraCoreTests/FileTranscription/ScriptedFileHandler.h"
#include "VelmoraCoreTests/FileTranscription/WatchFolderTestFiles.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace velmora {
namespace {
namespace watchFolderManagerTests {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Outcome = test::ScriptedFileHandler::Outcome;
using FileTime = FileOperations::FileTime;

const QString pendingKey = ServiceInitialValues::WatchFolderManager::pendingKey.toString();
const QString completedKey = ServiceInitialValues::WatchFolderManager::completedKey.toString();
const QString logCategory = ServiceInitialValues::WatchFolderManager::logCategory.toString();

QString text(const fs::path& path) {
    return QString::fromStdString(path.string());
}

class WatchFolderManagerTests : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        fs::create_directory(folder);
        fs::create_directory(staging);
        manager = makeManager();
    }

    // The time-of-day function reads the anchors anew at each call, so anchorWallClock() also
    // takes effect on a manager that is already running.
    std::unique_ptr<WatchFolderManager> makeManager() {
        auto made = std::make_unique<WatchFolderManager>(
            defaults, clock, [this] { return wallAnchor + (clock.now() - clockAnchor); },
            FileOperations::standard());
        made->setOnFileDetected(handler.handler());
        return made;
    }

    // The program ends and starts again: a new manager over the settings
    // file as it was written.
    void restart() {
        // The old manager goes first, so two managers never work on the same folder and stored
        // lists at once.
        manager.reset();
        defaults = std::make_shared<UserDefaultsStore>(settingsPath);
        manager = makeManager();
    }

    void start() { manager->startWatching(text(folder)); }

    // What the manager takes as the time of day.
    FileTime wallNow() const { return wallAnchor + (clock.now() - clockAnchor); }
    // Makes wallNow() return `time` at this instant and run on from there. Both anchors must move
    // together: with wallAnchor alone, the time already advanced would be added to the new value.
    void anchorWallClock(FileTime time) {
        wallAnchor = time;
        clockAnchor = clock.now();
    }

    // A finished file moved into the folder at once with rename(), last
    // modified `age` before now.
    fs::path moveIn(const std::string& name, std::chrono::nanoseconds age = 1h,
                    const QByteArray& content = "RIFF") {
        const fs::path staged = staging / name;
        test::writeFile(staged, content);
        // The date is set before the move. Set afterwards, a scan could come first and take the
        // file for one that is still settling.
        test::setModificationTime(staged, wallNow() - age);
        const fs::path moved = folder / name;
        // A failed ASSERT returns without a value, which a function returning a path cannot do,
        // hence EXPECT.
        EXPECT_EQ(std::rename(staged.c_str(), moved.c_str()), 0);
        return moved;
    }

    // The record the manager should hold for the file as it is on disk now. Take it before
    // changing a file if the old version is needed later, and while the file still exists.
    WatchFolderQueuedFile record(const fs::path& file) const {
        const auto entry = FileOperations::standard()->attributesOfItem(file).value();
        return WatchFolderQueuedFile::make(
            text(file), *entry.fileSize,
            ReferenceDateSupport::secondsSinceReferenceDate(*entry.modificationTime));
    }

    // Calls are counted when a hand-over begins, so a blocked handler counts as well. More calls
    // than `count` also satisfy the wait; tests that must rule out extra calls check the names or
    // the number themselves.
    bool waitForCalls(qsizetype count) {
        return dantrel::test::runEventLoopUntil([&] { return handler.calls.size() >= count; });
    }
    // Runs what the manager posted to the event loop (hand-overs start there).
    static void turnEventLoop() {
        // One round can post work for the next, so several are run. This serves checks that
        // nothing more happens, where there is no condition to wait for.
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    QList<WatchFolderQueuedFile> stored(const QString& key) const {
        return WatchFolderStoredFiles::load(*defaults, key, text(folder));
    }

    QString failure(const char* name) const {
        return QStringLiteral("Failed to transcribe %1: %2")
            .arg(QLatin1String(name), test::ScriptedFileHandler::failureText);
    }

    QTemporaryDir root;
    const fs::path folder = fs::path(root.path().toStdString()) / "Watched";
    const fs::path staging = fs::path(root.path().toStdString()) / "Staging";
    // Beside the watched folder, not in it, so saving the settings does not count as a change of
    // that folder.
    const QString settingsPath = root.filePath("settings.json");
    dantrel::test::ManualClock clock;
    // The time of day begins at the real time and then moves only with the manual clock or a new
    // anchor.
    FileTime wallAnchor = WatchFolderManager::systemNow();
    ContinuousClock::Instant clockAnchor = clock.now();
    std::shared_ptr<UserDefaultsStore> defaults = std::make_shared<UserDefaultsStore>(settingsPath);
    test::ScriptedFileHandler handler;
    // Declared last and therefore destroyed first, while the clock, the anchors and the handler
    // that it uses still exist.
    std::unique_ptr<WatchFolderManager> manager;
};

TEST_F(WatchFolderManagerTests, ABlankPathWatchesTheDefaultFolderAndCreatesIt) {
    const QString defaultPath = manager->defaultWatchFolderPath();
    EXPECT_TRUE(defaultPath.endsWith("/Dantrel/WatchFolder")) << defaultPath.toStdString();
    // Removed beforehand, so that the directory check below proves that starting created it.
    fs::remove_all(defaultPath.toStdString());
    int watchingChanges = 0;
    int pathChanges = 0;
    QObject::connect(manager.get(), &WatchFolderManager::isWatchingChanged,
                     [&] { ++watchingChanges; });
    QObject::connect(manager.get(), &WatchFolderManager::currentPathChanged,
                     [&] { ++pathChanges; });

    manager->startWatching(" \n\t");
    EXPECT_TRUE(manager->isWatching());
    EXPECT_EQ(manager->currentPath(), defaultPath);
    EXPECT_TRUE(fs::is_directory(defaultPath.toStdString()));
    EXPECT_EQ(manager->lastError(), std::nullopt);

    manager->stopWatching();
    EXPECT_FALSE(manager->isWatching());
    EXPECT_EQ(manager->currentPath(), std::nullopt);
    // One signal for the start and one for the stop; a repeated signal for an unchanged value
    // would raise the count.
    EXPECT_EQ(watchingChanges, 2);
    EXPECT_EQ(pathChanges, 2);
}

TEST_F(WatchFolderManagerTests, AnUnopenablePathLeavesTheManagerStoppedWithTheError) {
    test::writeFile(folder.parent_path() / "plain.txt");
    // A path below a plain file can be neither created nor opened, whatever rights the tests run
    // with.
    const fs::path below = folder.parent_path() / "plain.txt" / "Inbox";
    const dantrel::test::LogCapture log(logCategory);

    manager->startWatching(text(below));
    EXPECT_EQ(manager->lastError(), "Could not open folder for monitoring");
    EXPECT_FALSE(manager->isWatching());
    EXPECT_EQ(manager->currentPath(), std::nullopt);

    const auto messages = log.messages();
    ASSERT_EQ(messages.size(), 3);
    // Starting first stops any earlier watch, and this is logged even when nothing was being
    // watched.
    EXPECT_EQ(messages[0].second, "Watch folder stopped");
    EXPECT_EQ(messages[1].first, QtCriticalMsg);
    EXPECT_TRUE(messages[1].second.startsWith("Failed to create watch folder: "));
    EXPECT_EQ(messages[2], std::pair(QtCriticalMsg, "Failed to open watch folder: " + text(below)));
}

TEST_F(WatchFolderManagerTests, APathNamingAFileIsWatchedButNothingIsQueued) {
    // An hour old and of an accepted type, so an empty queue shows that the watched path itself is
    // not taken as a candidate. Creating the folder fails and is logged, but the path can be
    // opened, so watching goes on.
    const fs::path file = folder.parent_path() / "take.wav";
    test::writeFile(file);
    test::setModificationTime(file, wallNow() - 1h);
    const dantrel::test::LogCapture log(logCategory);

    manager->startWatching(text(file));
    turnEventLoop();
    EXPECT_TRUE(manager->isWatching());
    EXPECT_EQ(manager->currentPath(), text(file));
    EXPECT_TRUE(manager->pendingFiles().isEmpty());
    EXPECT_TRUE(handler.calls.isEmpty());
    EXPECT_TRUE(log.messages()[1].second.startsWith("Failed to create watch folder: "));
    EXPECT_EQ(log.messages().last().second, "Watch folder started: " + text(file));
}

TEST_F(WatchFolderManagerTests, FilesMovedInAreHandedOverOneAtATimeOldestFirst) {
    // Both calls block until released, which holds the manager in the middle of a hand-over while
    // its state is checked.
    handler.script = {Outcome::block, Outcome::block};
    start();
    const dantrel::test::LogCapture log(logCategory);
    // b.wav arrives first, but a.MP3 is an hour older and must be handed over first.
    const fs::path b = moveIn("b.wav", 1h);
    const fs::path a = moveIn("a.MP3", 2h);
    moveIn("notes.txt", 3h);
    moveIn(".hidden.wav", 3h);
    moveIn("README", 3h);
    fs::create_directory(folder / "album.wav");
    fs::create_symlink(a, folder / "link.wav");

    ASSERT_TRUE(waitForCalls(1));
    // Gives a second hand-over the chance to start; the name check then shows that b.wav is still
    // waiting.
    turnEventLoop();
    EXPECT_EQ(handler.calledNames(), QStringList({"a.MP3"}));
    EXPECT_EQ(handler.calls.first(), a);
    EXPECT_EQ(manager->pendingFiles(), QList({record(a), record(b)}));
    // A file stays in the pending list, in memory and in the settings, until its hand-over has
    // succeeded. A session that ends midway therefore loses nothing.
    EXPECT_EQ(stored(pendingKey), QList({record(a), record(b)}));
    EXPECT_EQ(log.messages()[0].second, "Watch folder: queued file: a.MP3");
    EXPECT_EQ(log.messages()[1].second, "Watch folder: queued file: b.wav");

    handler.release();
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(manager->processedCount(), 1);
    EXPECT_EQ(stored(pendingKey), QList({record(b)}));
    EXPECT_EQ(stored(completedKey), QList({record(a)}));

    handler.release();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return manager->processedCount() == 2; }));
    turnEventLoop();
    EXPECT_EQ(handler.calledNames(), QStringList({"a.MP3", "b.wav"}));
    EXPECT_EQ(handler.mostRunning, 1);
    EXPECT_TRUE(manager->pendingFiles().isEmpty());
    EXPECT_FALSE(defaults->object(pendingKey).isValid()) << "an emptied list, then key, goes";
    EXPECT_EQ(stored(completedKey), QList({record(a), record(b)}));
    EXPECT_EQ(clock.pendingAlarmCount(), 0U) << "no timer while nothing settles";
}

// A file written in place is still settling at the scan its creation
// causes; the manager reads the folder again once it has settled, with no
// other change of the folder.
TEST_F(WatchFolderManagerTests, AFileWrittenInPlaceIsQueuedOnceItHasSettled) {
    start();
    const fs::path memo = folder / "memo.wav";
    test::writeFile(memo, "written in place");
    // The time of day is set to the file's own date before the event loop runs, so its age is
    // exactly 0 at the first scan. The limits of 1999 ms and 2000 ms below depend on this.
    anchorWallClock(test::modificationTime(memo));
    // The one alarm shows that the scan has happened and that the manager is waiting for the file
    // to settle.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return clock.pendingAlarmCount() == 1; }));
    EXPECT_TRUE(manager->pendingFiles().isEmpty());

    clock.advance(1999ms);
    turnEventLoop();
    EXPECT_TRUE(manager->pendingFiles().isEmpty());
    EXPECT_TRUE(handler.calls.isEmpty());

    clock.advance(1ms);
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(handler.calls, QList({memo}));
    turnEventLoop();
    EXPECT_EQ(manager->processedCount(), 1);
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(WatchFolderManagerTests, AFailedFileIsRetriedFiveSecondsLaterBehindTheOthers) {
    handler.script = {Outcome::fail, Outcome::fail, Outcome::succeed, Outcome::succeed};
    moveIn("a.wav", 2h);
    moveIn("b.wav", 1h);
    start();
    ASSERT_TRUE(waitForCalls(1));
    turnEventLoop();
    EXPECT_EQ(manager->lastError(), failure("a.wav"));
    // a.wav has moved behind b.wav. The delay holds up the whole queue: b.wav is ready, yet it is
    // not handed over until the 5 s have passed.
    EXPECT_EQ(stored(pendingKey), QList({record(folder / "b.wav"), record(folder / "a.wav")}));

    clock.advance(4999ms);
    turnEventLoop();
    EXPECT_EQ(handler.calls.size(), 1);

    clock.advance(1ms);
    ASSERT_TRUE(waitForCalls(2));
    turnEventLoop();
    EXPECT_EQ(manager->lastError(), failure("b.wav"));
    EXPECT_EQ(manager->pendingFiles(), QList({record(folder / "a.wav"), record(folder / "b.wav")}));

    // A single advance brings two calls, because after a.wav succeeds b.wav follows without a
    // delay of its own. The success also clears the error.
    clock.advance(5s);
    ASSERT_TRUE(waitForCalls(4));
    turnEventLoop();
    EXPECT_EQ(handler.calledNames(), QStringList({"a.wav", "b.wav", "a.wav", "b.wav"}));
    EXPECT_EQ(manager->processedCount(), 2);
    EXPECT_EQ(manager->lastError(), std::nullopt);
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
}

TEST_F(WatchFolderManagerTests, AVersionFailingThreeTimesInARowWaitsUntilItChanges) {
    handler.otherwise = Outcome::fail;
    const fs::path a = moveIn("a.wav");
    // Taken now, because record(a) describes the new version once the file has been changed.
    const WatchFolderQueuedFile firstVersion = record(a);
    start();
    ASSERT_TRUE(waitForCalls(1));
    // The first call and two retries make three failures; the remaining advances show that no
    // fourth attempt comes. The turn before each advance lets the failure arrive and set its
    // timer, and the turn after it lets the next hand-over start.
    for (int retry = 0; retry < 4; ++retry) {
        turnEventLoop();
        clock.advance(5s);
        turnEventLoop();
    }
    EXPECT_EQ(handler.calls.size(), 3);
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);
    EXPECT_EQ(manager->lastError(), failure("a.wav"));
    EXPECT_EQ(stored(pendingKey), QList({firstVersion}));

    // The file changes; the next change of the folder queues the new version.
    std::ofstream(a, std::ios::app) << "fixed";
    // The appended text raises the size from 4 to 9 bytes and stamps the file with the present
    // time. Dating it a minute back makes it count as settled at the next scan.
    test::setModificationTime(a, wallNow() - 1min);
    handler.script = {Outcome::succeed};
    // notes.txt is not queued itself; it merely changes the folder so that a scan takes place.
    moveIn("notes.txt");
    ASSERT_TRUE(waitForCalls(4));
    turnEventLoop();
    EXPECT_EQ(manager->processedCount(), 1);
    EXPECT_EQ(stored(completedKey), QList({record(a)}));
    EXPECT_EQ(stored(pendingKey), QList({firstVersion})) << "the old version stays queued";

    // After a restart the old version is tried again.
    handler.script = {Outcome::succeed};
    // The count of failures does not outlast the manager, so the old record gets another chance.
    // Its path still exists, which keeps it from being pruned although the file now has another
    // size and date.
    restart();
    start();
    ASSERT_TRUE(waitForCalls(5));
    turnEventLoop();
    EXPECT_TRUE(manager->pendingFiles().isEmpty());
    EXPECT_EQ(stored(completedKey), QList({record(a), firstVersion}));
}

TEST_F(WatchFolderManagerTests, ACancelledHandOverLeavesTheQueueAsItWas) {
    handler.script = {Outcome::cancel};
    const fs::path a = moveIn("a.wav");
    start();
    ASSERT_TRUE(waitForCalls(1));
    turnEventLoop();
    // Twice the retry delay passes without a second call: cancelling is neither an error nor a
    // reason to retry.
    clock.advance(10s);
    turnEventLoop();
    EXPECT_EQ(handler.calls.size(), 1);
    EXPECT_EQ(manager->pendingFiles(), QList({record(a)}));
    EXPECT_EQ(stored(pendingKey), QList({record(a)}));
    EXPECT_EQ(manager->lastError(), std::nullopt);
    EXPECT_EQ(clock.pendingAlarmCount(), 0U);

    // The next scan sets the queue going again, with a.wav still in front of the newcomer.
    moveIn("b.wav", 30min);
    ASSERT_TRUE(waitForCalls(3));
    EXPECT_EQ(handler.calledNames(), QStringList({"a.wav", "a.wav", "b.wav"}));
}

TEST_F(WatchFolderManagerTests, AStopEndsAHandlerThatNeverReturnsAndItsEndChangesNothing) {
    handler.script = {Outcome::block};
    const fs::path a = moveIn("a.wav");
    start();
    ASSERT_TRUE(waitForCalls(1));
    manager->stopWatching();
    // Checked without turning the event loop: the handler is told to stop before stopWatching()
    // returns.
    EXPECT_EQ(handler.stopsSeen, 1);
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return handler.running == 0; }));
    EXPECT_EQ(manager->processedCount(), 0);
    EXPECT_EQ(manager->lastError(), std::nullopt);
    // The file remains stored as pending, so a later start can take it up again.
    EXPECT_EQ(stored(pendingKey), QList({record(a)}));
    EXPECT_TRUE(stored(completedKey).isEmpty());
}

TEST_F(WatchFolderManagerTests, AHandOverEndingAfterANewStartLeavesTheNewStateAlone) {
    handler.script = {Outcome::blockIgnoringStop, Outcome::block};
    const fs::path a = moveIn("a.wav");
    start();
    ASSERT_TRUE(waitForCalls(1));
    // Starting again while the first hand-over ignores its request to stop leaves two handlers
    // running. The rule of one at a time holds within one start, not across two.
    start();
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(handler.running, 2);

    handler.release();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return handler.running == 0; }));
    turnEventLoop();
    EXPECT_EQ(manager->processedCount(), 1) << "only the hand-over of the new start counts";
    EXPECT_EQ(stored(completedKey), QList({record(a)}));
    EXPECT_FALSE(defaults->object(pendingKey).isValid());
}

TEST_F(WatchFolderManagerTests, ARestartResumesTheStoredQueueAndSkipsFinishedFiles) {
    handler.script = {Outcome::succeed, Outcome::block};
    moveIn("a.wav", 3h);
    moveIn("b.wav", 2h);
    moveIn("c.wav", 1h);
    start();
    // At this point a.wav is finished and b.wav is blocked in its hand-over.
    ASSERT_TRUE(waitForCalls(2));

    restart();
    EXPECT_EQ(handler.stopsSeen, 1) << "the running hand-over is told to stop";
    moveIn("d.wav", 30min);
    start();
    ASSERT_TRUE(waitForCalls(5));
    turnEventLoop();
    // b.wav appears twice because its first hand-over never finished, and a.wav is not repeated.
    // The new manager counts b.wav, c.wav and d.wav, while the stored completed list also holds
    // a.wav, which makes four.
    EXPECT_EQ(handler.calledNames(), QStringList({"a.wav", "b.wav", "b.wav", "c.wav", "d.wav"}));
    EXPECT_EQ(manager->processedCount(), 3);
    EXPECT_EQ(stored(completedKey).size(), 4);
}

TEST_F(WatchFolderManagerTests, WithoutAHandlerAFileWaitsWithAnErrorUntilTheNextScan) {
    manager->setOnFileDetected({});
    const fs::path a = moveIn("a.wav", 2h);
    start();
    EXPECT_EQ(manager->lastError(),
              "Watch folder is enabled, but no transcription handler is connected.");
    EXPECT_EQ(manager->pendingFiles(), QList({record(a)}));

    // Connecting a handler does not start the queue by itself; a.wav waits until b.wav changes the
    // folder and causes a scan.
    manager->setOnFileDetected(handler.handler());
    turnEventLoop();
    EXPECT_TRUE(handler.calls.isEmpty());

    moveIn("b.wav", 1h);
    ASSERT_TRUE(waitForCalls(2));
    EXPECT_EQ(handler.calledNames(), QStringList({"a.wav", "b.wav"}));
}

TEST_F(WatchFolderManagerTests, UndecodableStoredListsReadAsEmptyAndAreReplaced) {
    defaults->setData(pendingKey, "not json");
    // Valid JSON of the wrong shape: the stored form is an object that maps a folder path to an
    // array of records. It must be treated like text that is not JSON at all.
    defaults->setData(completedKey, "[1, 2]");
    const fs::path a = moveIn("a.wav");
    start();
    ASSERT_TRUE(waitForCalls(1));
    turnEventLoop();
    EXPECT_FALSE(defaults->object(pendingKey).isValid());
    EXPECT_EQ(QJsonDocument::fromJson(*defaults->data(completedKey)).object(),
              (QJsonObject{{text(folder), QJsonArray{record(a).toJson()}}}));
}

TEST_F(WatchFolderManagerTests, ADeletedQueuedFileIsPrunedAndTheListStored) {
    handler.script = {Outcome::block};
    const fs::path a = moveIn("a.wav", 2h);
    const fs::path b = moveIn("b.wav", 1h);
    start();
    ASSERT_TRUE(waitForCalls(1));
    EXPECT_EQ(stored(pendingKey), QList({record(a), record(b)}));

    fs::remove(b);
    // a.wav is still blocked in its hand-over here, so the pruning does not wait for the handler
    // to finish.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [&] { return manager->pendingFiles() == QList({record(a)}); }));
    EXPECT_EQ(stored(pendingKey), QList({record(a)}));

    handler.release();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return manager->processedCount() == 1; }));
    turnEventLoop();
    EXPECT_EQ(handler.calls, QList({a}));
}

TEST_F(WatchFolderManagerTests, StopAndStartReloadTheListsResetTheCountAndClearTheError) {
    handler.script = {Outcome::succeed, Outcome::fail};
    moveIn("a.wav", 2h);
    const fs::path b = moveIn("b.wav", 1h);
    start();
    ASSERT_TRUE(waitForCalls(2));
    turnEventLoop();
    EXPECT_EQ(manager->processedCount(), 1);
    EXPECT_EQ(manager->lastError(), failure("b.wav"));

    manager->stopWatching();
    // Stopping empties the pending list in memory but keeps the count and the last error; the next
    // start resets those two.
    EXPECT_EQ(manager->processedCount(), 1);
    EXPECT_EQ(manager->lastError(), failure("b.wav"));
    EXPECT_TRUE(manager->pendingFiles().isEmpty());
    EXPECT_EQ(clock.pendingAlarmCount(), 0U) << "the retry is cancelled";

    start();
    EXPECT_EQ(manager->processedCount(), 0);
    EXPECT_EQ(manager->lastError(), std::nullopt);
    // Read back from the settings. b.wav is then tried without advancing the clock, so the
    // cancelled retry delay does not carry over.
    EXPECT_EQ(manager->pendingFiles(), QList({record(b)}));
    EXPECT_EQ(manager->completedFiles().size(), 1);
    ASSERT_TRUE(waitForCalls(3));
    turnEventLoop();
    EXPECT_EQ(manager->processedCount(), 1);
}

} // namespace watchFolderManagerTests
} // namespace
} // namespace velmora
