/*
 * Tests ModeSaveScheduler with a clock moved by hand, so the 0.4 s wait after a change is checked
 * to the millisecond without real waiting. An edit is scheduled on a line, moving the clock or
 * flushing makes it due, and the save then goes through ModeManager, whose modesChanged signal is
 * counted. What reached the file is read back by a second manager.
 */
#include "Support/ManualClock.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Enhancement/Modes/ModeSaveScheduler.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace velmora {
namespace {

using namespace std::chrono_literals;

// The copy must not stay marked as built-in, since edits of built-in modes are not read back after
// a restart.
TranscriptionMode customMode(const QString& name) {
    TranscriptionMode mode = BuiltInModes::voice();
    mode.id = QUuid::createUuid();
    mode.name = name;
    mode.isBuiltIn = false;
    return mode;
}

// A real mode manager over a temporary settings file; every update it makes
// is counted.
class ModeSaveSchedulerTests : public testing::Test {
protected:
    // The body runs once all members exist, so the two modes declared further down are ready.
    // Connecting after the additions keeps these out of the count.
    ModeSaveSchedulerTests() {
        manager.addMode(first);
        manager.addMode(second);
        QObject::connect(&manager, &ModeManager::modesChanged, [this] { ++updates; });
    }

    TranscriptionMode stored(const QUuid& id) const {
        // Opens the file afresh, so the answer shows what was saved and not what the fixture's
        // manager holds in memory.
        const ModeManager reopened(std::make_shared<UserDefaultsStore>(path),
                                   AppDistributionChannel::direct);
        for (const TranscriptionMode& mode : reopened.modes()) {
            if (mode.id == id) {
                return mode;
            }
        }
        // A default mode stands for "not stored"; the deletion test compares against it.
        return {};
    }

    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("com.dantrel.direct.json"));
    ModeManager manager{std::make_shared<UserDefaultsStore>(path), AppDistributionChannel::direct};
    dantrel::test::ManualClock clock;
    // Built from the manager and the clock, so it has to be declared after both.
    ModeSaveScheduler scheduler{manager, clock};
    const TranscriptionMode first = customMode(QStringLiteral("First"));
    const TranscriptionMode second = customMode(QStringLiteral("Second"));
    int updates = 0;
};

TEST_F(ModeSaveSchedulerTests, ABurstOfChangesIsOneSaveOfTheLastOneAQuietPeriodLater) {
    const ModeSaveScheduler::Line line = scheduler.openLine();
    TranscriptionMode edited = first;
    for (const QString& name : {QStringLiteral("F"), QStringLiteral("Fo"), QStringLiteral("Foo"),
                                QStringLiteral("Fooo"), QStringLiteral("Foooo")}) {
        edited.name = name;
        scheduler.schedule(line, edited);
        clock.advance(100ms);
    }
    EXPECT_EQ(updates, 0);
    // The last change was 100 ms ago when the loop ends. Another 299 ms makes 399, still too
    // early; one more makes 400 and the save is due.
    clock.advance(299ms);
    EXPECT_EQ(updates, 0) << "0.4 s after the last change, not before";
    clock.advance(1ms);
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(scheduler.hasPendingSave(line));
    EXPECT_EQ(stored(first.id).name, QStringLiteral("Foooo"));
    clock.advance(10s);
    EXPECT_EQ(updates, 1);
}

TEST_F(ModeSaveSchedulerTests, LinesDoNotCancelEachOther) {
    const ModeSaveScheduler::Line one = scheduler.openLine();
    const ModeSaveScheduler::Line two = scheduler.openLine();
    EXPECT_NE(one, two);
    TranscriptionMode renamedFirst = first;
    renamedFirst.name = QStringLiteral("One");
    TranscriptionMode renamedSecond = second;
    renamedSecond.name = QStringLiteral("Two");
    scheduler.schedule(one, renamedFirst);
    clock.advance(200ms);
    scheduler.schedule(two, renamedSecond);
    EXPECT_EQ(scheduler.pendingSaveCount(), 2u);
    // The first save is due at 400 ms, the second at 200 + 400 = 600 ms. The clock now reads 600,
    // so both have run, and scheduling the second did not drop the first.
    clock.advance(400ms);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(stored(first.id).name, QStringLiteral("One"));
    EXPECT_EQ(stored(second.id).name, QStringLiteral("Two"));
}

TEST_F(ModeSaveSchedulerTests, ASaveAfterTheModeWasDeletedLeavesItDeleted) {
    const ModeSaveScheduler::Line line = scheduler.openLine();
    TranscriptionMode edited = first;
    edited.aiEnabled = true;
    scheduler.schedule(line, edited);
    // The save is still waiting at this point. When it runs, the manager finds no mode with that
    // id and must not add it again, which leaves the built-in modes and Second.
    manager.deleteMode(first);
    clock.advance(1s);
    EXPECT_EQ(stored(first.id), TranscriptionMode{});
    EXPECT_EQ(manager.modes().size(), BuiltInModes::allBuiltIn().size() + 1);
}

TEST_F(ModeSaveSchedulerTests, FlushMakesEveryWaitingSaveAtOnce) {
    TranscriptionMode renamed = second;
    renamed.name = QStringLiteral("Flushed");
    scheduler.schedule(scheduler.openLine(), renamed);
    scheduler.flush();
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(scheduler.pendingSaveCount(), 0u);
    EXPECT_EQ(stored(second.id).name, QStringLiteral("Flushed"));
    clock.advance(1s);
    EXPECT_EQ(updates, 1) << "a flushed save does not run again";
}

} // namespace
} // namespace velmora
