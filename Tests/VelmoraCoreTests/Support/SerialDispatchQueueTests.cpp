#include "VelmoraCore/Support/SerialDispatchQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// How many of this process's threads carry a name that ends with suffix.
int threadsNamed(const std::string& suffix) {
    int count = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        std::getline(comm, name);
        count += name.ends_with(suffix);
    }
    return count;
}

// A thread counts from its creation, before it could name itself.
std::ptrdiff_t threadCount() {
    return std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                         std::filesystem::directory_iterator());
}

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

// A queue that is never given work (a capture that never records) costs no
// thread; its first block starts one.
TEST(SerialDispatchQueueTest, TheThreadStartsWithTheFirstBlock) {
    const std::ptrdiff_t before = threadCount();
    {
        const SerialDispatchQueue idle(QStringLiteral("com.dantrel.test.idleQueue"));
        EXPECT_EQ(threadCount(), before);
    }
    SerialDispatchQueue queue(QStringLiteral("com.dantrel.test.busyQueue"));
    EXPECT_EQ(threadsNamed("busyQueue"), 0);
    int seen = 0;
    queue.sync([&seen] { seen = threadsNamed("busyQueue"); });
    EXPECT_EQ(seen, 1);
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
