// The real program's OpenMP runtime, as it reports itself when it loads
// (OMP_DISPLAY_ENV): Whisper's threads spin briefly and then sleep while they
// wait unless the user chose otherwise. The runtime reads its policy before main, so only the
// program as linked can show that it is set in time.
#include "Support/TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>

namespace velmora {
namespace programOpenMpWaitPolicyTests {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The spin count the program's runtime reports when started with the given
// variables set (and the other policy variable unset); empty when it
// reported none.
QString reportedSpinCount(const QString& policy, const QString& spinCount) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("OMP_WAIT_POLICY"));
    environment.remove(QStringLiteral("GOMP_SPINCOUNT"));
    if (!policy.isEmpty()) {
        environment.insert(QStringLiteral("OMP_WAIT_POLICY"), policy);
    }
    if (!spinCount.isEmpty()) {
        environment.insert(QStringLiteral("GOMP_SPINCOUNT"), spinCount);
    }
    environment.insert(QStringLiteral("OMP_DISPLAY_ENV"), QStringLiteral("verbose"));
    // The report comes before main: the program need not reach any display
    // or running instance.
    environment.remove(QStringLiteral("DISPLAY"));
    const QString runtime = QString::fromStdString(
        (dantrel::test::TestEnvironment::root() / "openmp-runtime").string());
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    QProcess program;
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(QStringLiteral(DANTREL_BUILD_DIR "/dantrel"), {});
    QByteArray output;
    const auto deadline = Clock::now() + 20s;
    while (!output.contains("OPENMP DISPLAY ENVIRONMENT END") && Clock::now() < deadline &&
           program.state() != QProcess::NotRunning) {
        program.waitForReadyRead(100);
        output += program.readAll();
    }
    output += program.readAll();
    program.kill();
    program.waitForFinished(10'000);

    const QByteArray label = "GOMP_SPINCOUNT = '";
    const qsizetype start = output.indexOf(label);
    if (start < 0) {
        return {};
    }
    const qsizetype valueStart = start + label.size();
    return QString::fromLatin1(
        output.mid(valueStart, output.indexOf('\'', valueStart) - valueStart));
}

TEST(ProgramOpenMpWaitPolicyTest, TheRuntimeSleepsUnlessTheUserChoseOtherwise) {
    struct Case {
        QString policy;
        QString spinCount;
        QString expected;
    };
    const Case cases[] = {
        {{}, {}, QStringLiteral("300")},
        {QStringLiteral("active"), {}, QStringLiteral("30000000000")},
        {QStringLiteral("passive"), {}, QStringLiteral("0")},
        {{}, QStringLiteral("1234"), QStringLiteral("1234")},
        {QStringLiteral("passive"), QStringLiteral("0"), QStringLiteral("0")},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(reportedSpinCount(each.policy, each.spinCount), each.expected)
            << "OMP_WAIT_POLICY=" << each.policy.toStdString()
            << " GOMP_SPINCOUNT=" << each.spinCount.toStdString();
    }
}

} // namespace programOpenMpWaitPolicyTests
} // namespace velmora
