/*
 * Checks a box that keeps the first result stored in it, value or error, and hands it to a
 * coroutine waiting on it. A result already there is returned without suspending, while a
 * suspended waiter is resumed later by a posted event.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/Streaming/StreamingFirstResult.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

using Box = StreamingFirstResult<QString>;

QCoro::Task<QString> awaitValue(Box& box) {
    const Box::Result result = co_await box.wait();
    co_return Box::valueOf(result);
}

TEST(StreamingFirstResultTest, AResultStoredBeforeTheWaitIsReturnedAtOnce) {
    Box box;
    EXPECT_TRUE(box.resolveValue(QStringLiteral("first")));
    EXPECT_FALSE(box.resolveValue(QStringLiteral("second")));

    auto waiting = awaitValue(box);
    ASSERT_TRUE(waiting.isReady()) << "no suspension";
    EXPECT_EQ(dantrel::test::runTask(std::move(waiting)), "first");
}

TEST(StreamingFirstResultTest, AWaiterIsResumedFromTheEventLoopWithTheFirstResultOnly) {
    Box box;
    auto waiting = awaitValue(box);
    ASSERT_FALSE(waiting.isReady());

    EXPECT_TRUE(box.resolveError(std::make_exception_ptr(std::runtime_error("timed out"))));
    EXPECT_FALSE(box.resolveValue(QStringLiteral("late")));
    EXPECT_FALSE(waiting.isReady()) << "not resumed inside resolve()";

    // Delivers the queued resumption; the waiter then gets the stored error, not the late value,
    // and the task rethrows it.
    QCoreApplication::sendPostedEvents();
    ASSERT_TRUE(waiting.isReady());
    EXPECT_THROW(dantrel::test::runTask(std::move(waiting)), std::runtime_error);
}

} // namespace
} // namespace velmora
