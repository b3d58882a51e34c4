/*
 * Checks which program paths may post notifications: the last path component has to be exactly
 * dantrel in lower case, whatever the folder. Another case, an added suffix, another program or an
 * empty path is refused, and so is the running test program itself.
 */
#include "VelmoraCore/System/Notifications/NotificationAuthorizationEnvironment.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(NotificationAuthorizationEnvironmentTests, OnlyTheApplicationProgramMayNotify) {
    const std::pair<QString, bool> cases[] = {
        {"/usr/bin/dantrel", true},
        {"/home/ada/build/dantrel", true},
        {"/usr/bin/Dantrel", false},
        {"/usr/bin/DANTREL", false},
        {"/usr/bin/dantrel.sh", false},
        {"/home/ada/build/VelmoraCoreTests", false},
        {"", false},
    };
    for (const auto& [path, allowed] : cases) {
        EXPECT_EQ(NotificationAuthorizationEnvironment::canUseUserNotifications(path), allowed)
            << path.toStdString();
    }
    // This test runner is not the application.
    EXPECT_FALSE(NotificationAuthorizationEnvironment::canUseUserNotifications());
}

} // namespace
} // namespace velmora
