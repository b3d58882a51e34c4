#include "VelmoraCore/Support/SerialDispatchQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace velmora {
namespace {

TEST(SerialDispatchQueueTest, RunsBlocksInOrderOneAtATimeOffTheCallingThread) {
    SerialDispatchQueue queue(QStringLiteral("com.dantrel.test.queue"));
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    std::vector<int> order; // touched on the queue only, read after sync
    std::thread::id ranOn;

    queue.async([opened] { opened.wait(); });
    for (int index = 0; index < 100; ++index) {
        queue.async([&order, index] { order.push_back(index); });
    }
    gate.set_value();
    queue.sync([&] { ranOn = std::this_thread::get_id(); });

    ASSERT_EQ(order.size(), 100U);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_NE(ranOn, std::this_thread::get_id());
}

TEST(SerialDispatchQueueTest, SyncRethrowsAndTheQueueCarriesOn) {
    SerialDispatchQueue queue(QStringLiteral("com.dantrel.test.queue"));
    EXPECT_THROW(queue.sync([] { throw std::runtime_error("failed"); }), std::runtime_error);
    queue.async([] { throw std::runtime_error("failed quietly"); });
    bool ran = false;
    queue.sync([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(SerialDispatchQueueTest, SyncFromTheQueueItselfRunsAtOnce) {
    SerialDispatchQueue queue(QStringLiteral("com.dantrel.test.queue"));
    bool nestedRan = false;
    queue.sync([&] { queue.sync([&] { nestedRan = true; }); });
    EXPECT_TRUE(nestedRan);
}

TEST(SerialDispatchQueueTest, DestroyingTheQueueRunsWhatIsQueued) {
    int ran = 0;
    {
        SerialDispatchQueue queue(QStringLiteral("com.dantrel.test.queue"));
        for (int index = 0; index < 10; ++index) {
            queue.async([&ran] { ++ran; });
        }
    }
    EXPECT_EQ(ran, 10);
}

// A block can hold the last owner of its queue (a recording's writer, say,
// released while its final write runs): the queue then ends on its own
// thread, after running what is still queued.
TEST(SerialDispatchQueueTest, TheLastOwnerMayLetGoOnTheQueuesOwnThread) {
    std::promise<void> released;
    const std::shared_future<void> whenReleased = released.get_future().share();
    std::promise<void> laterRan;
    auto queue = std::make_shared<SerialDispatchQueue>(QStringLiteral("com.dantrel.test.queue"));
    const std::weak_ptr<SerialDispatchQueue> observer = queue;
    queue->async([owner = queue, whenReleased] { whenReleased.wait(); });
    queue->async([&laterRan] { laterRan.set_value(); });
    queue.reset();
    released.set_value();

    EXPECT_EQ(laterRan.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(observer.expired());
}

} // namespace
} // namespace velmora
