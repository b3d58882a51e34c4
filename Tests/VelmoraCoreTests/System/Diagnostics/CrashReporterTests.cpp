/*
 * Runs CrashReporter with no destination configured and checks that it stays uninitialized, while
 * breadcrumbs and errors can still be handed to it without harm to the caller.
 */
#include "Support/LogCapture.h"
#include "VelmoraCore/System/Diagnostics/CrashReporter.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace velmora {
namespace {

TEST(CrashReporterTests, WithoutADestinationStartingOnlyLogsAndNothingIsKept) {
    const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.CrashReporter"));
    CrashReporter reporter;
    EXPECT_TRUE(CrashReporter::dsn.isEmpty());
    reporter.initialize();
    EXPECT_FALSE(reporter.isInitialized());
    reporter.addBreadcrumb(QStringLiteral("recording"), QStringLiteral("started"));
    reporter.captureError(std::runtime_error("failed"), {{QStringLiteral("phase"), "stop"}});

    // The single message comes from initialize(), so the breadcrumb and the error after it must
    // log nothing.
    ASSERT_EQ(log.messages().size(), 1);
    EXPECT_EQ(log.messages()[0], std::make_pair(QtInfoMsg, QString("CrashReporter: DSN not "
                                                                   "configured, skipping "
                                                                   "initialization")));
}

} // namespace
} // namespace velmora
