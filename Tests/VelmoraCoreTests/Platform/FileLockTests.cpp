/*
 * Exercises FileLock on a file in a temporary folder private to each test. A lock lasts as long as
 * its FileLock object, so the tests keep locks in optionals and release them with reset(). Waiting
 * acquisitions run as coroutines, which need the event loop to finish.
 */
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Process/FileLock.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

class FileLockTests : public ::testing::Test {
protected:
    std::filesystem::path file() const {
        return QDir(root_.path()).filePath(QStringLiteral("runtime.lock")).toStdString();
    }
    FileLock acquire(FileLock::Mode mode) const {
        // Blocks until the lock is granted, so it suits only requests that nothing held at that
        // moment conflicts with.
        return dantrel::test::runTask(FileLock::acquire(file(), mode));
    }

    QTemporaryDir root_;
};

TEST_F(FileLockTests, SharedHoldersCoexistAndAnExclusiveOneWaitsForAllOfThem) {
    std::optional<FileLock> first = acquire(FileLock::Mode::shared);
    std::optional<FileLock> second = acquire(FileLock::Mode::shared);

    std::optional<FileLock> exclusive;
    // The coroutine reaches its captures through this closure, so the lambda is a named local that
    // outlives the suspended task.
    const auto take = [&]() -> QCoro::Task<> {
        const std::filesystem::path path = file();
        exclusive.emplace(co_await FileLock::acquire(path, FileLock::Mode::exclusive));
    };
    const QCoro::Task<> taking = take();
    EXPECT_FALSE(exclusive);
    // One shared holder remains, which is enough to keep the exclusive request waiting.
    first.reset();
    EXPECT_FALSE(exclusive);
    second.reset();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return exclusive.has_value(); }));

    // Now a shared holder waits in turn.
    std::optional<FileLock> shared;
    const auto share = [&]() -> QCoro::Task<> {
        const std::filesystem::path path = file();
        shared.emplace(co_await FileLock::acquire(path, FileLock::Mode::shared));
    };
    const QCoro::Task<> sharing = share();
    EXPECT_FALSE(shared);
    exclusive.reset();
    EXPECT_TRUE(dantrel::test::runEventLoopUntil([&] { return shared.has_value(); }));
}

TEST_F(FileLockTests, AFileThatCannotBeOpenedFails) {
    EXPECT_THROW(
        dantrel::test::runTask(FileLock::acquire(
            QDir(root_.path()).filePath(QStringLiteral("missing/runtime.lock")).toStdString(),
            FileLock::Mode::exclusive)),
        PlatformError);
}

} // namespace
} // namespace velmora
