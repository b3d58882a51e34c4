/*
 * Checks what the capture probe answers for the default source, a named one and an unknown one,
 * and whether it finds a monitor source. An unknown source and an absent server must give
 * different outcomes, unavailable and noServer.
 */
#include "Support/PulseTestDevices.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Platform/Pulse/PulseCaptureAccessProbe.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Outcome = PulseCaptureAccessProbe::Outcome;

TEST(PulseCaptureAccessProbeTests, OpensTheDefaultAndANamedMicrophone) {
    const dantrel::test::PulseTestDevices devices;
    EXPECT_EQ(PulseCaptureAccessProbe::openSource(), Outcome::opened);
    EXPECT_EQ(PulseCaptureAccessProbe::openSource(devices.microphoneName()), Outcome::opened);
    EXPECT_EQ(PulseCaptureAccessProbe::openSource(QStringLiteral("no_such_source")),
              Outcome::unavailable);
}

TEST(PulseCaptureAccessProbeTests, MonitorSourcesHearOtherApplications) {
    EXPECT_TRUE(PulseCaptureAccessProbe::hasMonitorSource());
}

TEST(PulseCaptureAccessProbeTests, WithoutAServerNothingOpens) {
    // The client library looks for a server that is not there.
    const QTemporaryDir folder;
    // Declared after the folder, so the variable goes out of scope before the folder does. The
    // folder exists but holds no socket, so connecting fails at once.
    const dantrel::test::ScopedEnvironmentVariable absent(
        "PULSE_SERVER", "unix:" + folder.filePath("missing").toUtf8());
    EXPECT_EQ(PulseCaptureAccessProbe::openSource(), Outcome::noServer);
    EXPECT_FALSE(PulseCaptureAccessProbe::hasMonitorSource());
}

} // namespace
} // namespace velmora
