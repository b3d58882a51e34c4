#include "Support/PrivateXServer.h"
#include "VelmoraCore/Platform/X11/X11InputCapabilityWatch.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>

namespace velmora {
namespace x11InputCapabilityWatchTests {

using dantrel::test::PrivateXServer;

TEST(X11InputCapabilityWatchTests, AnswersAsTheProbeDoesForTheTestDisplay) {
    X11InputCapabilityWatch watch;
    EXPECT_EQ(watch.current(), X11InputCapabilities::probe());
    EXPECT_EQ(watch.current(), (X11InputCapabilities{true, true, true}));
}

TEST(X11InputCapabilityWatchTests, FollowsTheServerBehindTheDisplay) {
    // A number far above the ones servers of other tests pick for themselves
    // (the lowest free), so nobody takes it between the two servers.
    const QString display = u':' + QString::number(20'000 + ::getpid() % 20'000);
    std::optional<PrivateXServer> server(
        std::in_place, QStringList{display, QStringLiteral("-extension"), QStringLiteral("XTEST")});
    ASSERT_TRUE(server->isRunning());
    ASSERT_EQ(server->displayName(), display);
    X11InputCapabilityWatch watch(display);
    EXPECT_EQ(watch.current(), (X11InputCapabilities{true, false, true}));
    EXPECT_EQ(watch.current(), (X11InputCapabilities{true, false, true}));

    server.reset();
    EXPECT_EQ(watch.current(), X11InputCapabilities{});

    // Another server on the same display, this one with XTest.
    server.emplace(QStringList{display});
    ASSERT_TRUE(server->isRunning());
    ASSERT_EQ(server->displayName(), display);
    EXPECT_EQ(watch.current(), (X11InputCapabilities{true, true, true}));
}

TEST(X11InputCapabilityWatchTests, NoDisplayMeansNothingIsAvailable) {
    X11InputCapabilityWatch watch(QStringLiteral(":64997"));
    EXPECT_EQ(watch.current(), X11InputCapabilities{});
    EXPECT_EQ(watch.current(), X11InputCapabilities{});
}

} // namespace x11InputCapabilityWatchTests
} // namespace velmora
