#include "Support/CommandRunner.h"
#include "Support/EventLoopWait.h"
#include "Support/PulseTestSource.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"
#include "VelmoraCore/Platform/Pulse/PulseHardwareMonitor.h"

#include <gtest/gtest.h>

#include <atomic>

namespace velmora {
namespace {

using dantrel::test::PulseTestSource;
using dantrel::test::runCommand;
using dantrel::test::runEventLoopUntil;

void pactl(const QStringList& arguments) {
    EXPECT_EQ(runCommand(QStringLiteral("pactl"), arguments).exitCode, 0);
}

TEST(PulseHardwareMonitorTest, ReportsSourcesComingAndGoingAndANewDefault) {
    std::atomic<int> changes = 0;
    const PulseHardwareMonitor monitor([&] { ++changes; });
    const auto waitForChanges = [&](int count) {
        return runEventLoopUntil([&] { return changes.load() >= count; });
    };

    // Other tests may plug devices meanwhile, so each step waits for at least
    // its own change.
    std::unique_ptr<PulseTestSource> source = PulseTestSource::sine();
    ASSERT_TRUE(waitForChanges(1));

    // The default goes to the new source and straight back.
    const std::optional<QString> previousDefault = PulseConnection().defaultSourceName();
    ASSERT_TRUE(previousDefault);
    int before = changes.load();
    pactl({QStringLiteral("set-default-source"), source->name()});
    pactl({QStringLiteral("set-default-source"), *previousDefault});
    ASSERT_TRUE(waitForChanges(before + 2));

    before = changes.load();
    source.reset();
    ASSERT_TRUE(waitForChanges(before + 1));
}

} // namespace
} // namespace velmora
