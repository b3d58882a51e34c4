#include "Support/RunTask.h"
#include "VelmoraCore/Audio/Capture/WriterDrainCompletion.h"

#include <QThread>

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

using dantrel::test::runTask;

TEST(WriterDrainCompletionTest, AWaiterResumesOnItsOwnThreadWhenAnotherThreadFinishes) {
    WriterDrainCompletion completion;
    QThread* resumedOn = nullptr;
    const auto wait = [&]() -> QCoro::Task<> {
        co_await completion.wait();
        resumedOn = QThread::currentThread();
    };
    std::thread finisher([&] {
        completion.finish();
        completion.finish();
    });
    runTask(wait());
    finisher.join();

    EXPECT_EQ(resumedOn, QThread::currentThread());
    EXPECT_TRUE(completion.isFinished());
    // A late waiter does not wait.
    runTask(completion.wait());
}

} // namespace
} // namespace velmora
