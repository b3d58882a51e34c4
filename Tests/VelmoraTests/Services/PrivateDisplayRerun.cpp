#include "PrivateDisplayRerun.h"

#include "Support/PrivateXServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace dantrel::test {
namespace {

constexpr const char* childVariable = "DANTREL_PRIVATE_DISPLAY_CHILD";

} // namespace

bool runsOnPrivateDisplay() {
    if (qEnvironmentVariableIsSet(childVariable)) {
        return true;
    }
    const PrivateXServer server;
    EXPECT_TRUE(server.isRunning()) << "no private X server";
    if (!server.isRunning()) {
        return false;
    }
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(childVariable), QStringLiteral("1"));
    environment.insert(QStringLiteral("DISPLAY"), server.displayName());
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2")
                     .arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    EXPECT_TRUE(child.waitForFinished(120'000)) << "the test did not finish on its display";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << "the test failed on its display (output above)";
    return false;
}

} // namespace dantrel::test
