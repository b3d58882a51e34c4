/*
 * Checks that the paste and keyboard rows change both title and description when their flag is
 * true, which stands for a Wayland session.
 */
#include "VelmoraCore/Permissions/PermissionRowCopy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(PermissionRowCopyTests, OnWaylandTheXDisplaysRowsSayTheyReachOnlyXwaylandApps) {
    struct Case {
        PermissionRowCopy copy;
        QString title;
        QString mentions;
    };
    const Case cases[] = {
        {PermissionRowCopy::pasteAccess(false), "Paste Access", "into the focused app"},
        {PermissionRowCopy::keyboardAccess(false), "Keyboard Access", "stays in the background"},
        {PermissionRowCopy::pasteAccess(true), "Paste Access (X11 apps)",
         "paste into apps that run on Xwayland"},
        {PermissionRowCopy::keyboardAccess(true), "Keyboard Access (X11 apps)",
         "only while an app on Xwayland has the focus"},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.title.toStdString());
        EXPECT_EQ(testCase.copy.title, testCase.title);
        // Only a fragment is matched, so the rest of the description can be reworded; a failure
        // prints the whole text.
        EXPECT_TRUE(testCase.copy.description.contains(testCase.mentions))
            << testCase.copy.description.toStdString();
    }
}

} // namespace
} // namespace velmora
