// Opening the browser through the xdg-open found on PATH, as the desktop
// would: one that hands the address on, one that finds no browser, none.
#include "Support/EventLoopWait.h"
#include "Support/FakeXdgOpen.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/TestEnvironment.h"
#include "VelmoraCore/Platform/Desktop/SystemBrowser.h"

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace systemBrowserTests {

using namespace std::chrono_literals;
using dantrel::test::runEventLoopUntil;

// The escaped space and the ampersand show whether the address reaches the launcher still encoded
// and in one piece.
const QUrl page(QStringLiteral("http://127.0.0.1:9/v1/auth/native/start?state=a%20b&x=1"));

TEST(SystemBrowserTest, ALauncherThatFailsIsReportedOnceAndOneThatSucceedsIsNot) {
    for (const int status : {0, 1, 3}) {
        SCOPED_TRACE(status);
        const dantrel::test::FakeXdgOpen xdgOpen(status);
        int failures = 0;
        // True means only that the launcher started. Its exit status comes later through the
        // callback, so statuses 1 and 3 return true here as well.
        ASSERT_TRUE(SystemBrowser::open(page, [&failures] { ++failures; }));
        ASSERT_TRUE(runEventLoopUntil([&] { return xdgOpen.addresses().size() == 1; }));
        EXPECT_EQ(xdgOpen.addresses().front(), page.toString(QUrl::FullyEncoded));
        if (status == 0) {
            // That no report comes can only be shown by waiting a while, so this wait is expected
            // to run out.
            EXPECT_FALSE(runEventLoopUntil([&] { return failures > 0; }, 300ms));
        } else {
            EXPECT_TRUE(runEventLoopUntil([&] { return failures > 0; }));
            // One more pass gives a second report the chance to arrive before the count is
            // compared with 1.
            QCoreApplication::processEvents();
            EXPECT_EQ(failures, 1);
        }
    }
}

TEST(SystemBrowserTest, WithoutXdgOpenNothingStarts) {
    const std::filesystem::path empty = dantrel::test::TestEnvironment::root() / "empty-path";
    std::filesystem::create_directories(empty);
    // PATH now names just an empty folder, so no xdg-open can be found until this object restores
    // the variable.
    const dantrel::test::ScopedEnvironmentVariable path("PATH",
                                                        QByteArray::fromStdString(empty.string()));
    bool failed = false;
    EXPECT_FALSE(SystemBrowser::open(page, [&failed] { failed = true; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(failed) << "a launch that never started is answered at once, not later";
}

} // namespace systemBrowserTests
} // namespace velmora
