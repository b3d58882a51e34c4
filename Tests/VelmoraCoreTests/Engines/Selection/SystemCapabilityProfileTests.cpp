/*
 * Compares what the program reports about the machine with what the system itself says. Memory and
 * processor features are read again here from the proc files, so the expected values follow the
 * host and the memory test needs a Linux system. The rounding rule is tested apart, with fixed
 * numbers.
 */
#include "VelmoraCore/Engines/Parakeet/ParakeetSupport.h"
#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace velmora {
namespace {

// A file that cannot be opened gives an empty string, which then simply fails to match the
// patterns below.
QString procFile(const char* path) {
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

TEST(SystemCapabilityProfileTests, MemoryCountsWholeGibibytesAndAtLeastOne) {
    // Division by 1,073,741,824 drops the remainder, so 17,179,869,184 bytes give 16 and one byte
    // less gives 15. Results below 1 are raised to 1, even for 0 bytes.
    const struct {
        quint64 bytes;
        qint64 gigabytes;
    } cases[] = {
        {17'179'869'184ULL, 16},
        {17'179'869'183ULL, 15},
        {1'073'741'824ULL, 1},
        {512'000'000ULL, 1},
        {0, 1},
        {34'359'738'368ULL, 32},
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.bytes);
        EXPECT_EQ(SystemCapabilityProfile::memoryGBFromBytes(testCase.bytes), testCase.gigabytes);
    }
}

TEST(SystemCapabilityProfileTests, CurrentMeasuresThisMachine) {
    const SystemCapabilityProfile machine = SystemCapabilityProfile::current();

    const auto memTotal = QRegularExpression(QStringLiteral(R"(MemTotal:\s+(\d+) kB)"))
                              .match(procFile("/proc/meminfo"));
    ASSERT_TRUE(memTotal.hasMatch());
    // The kB in meminfo means 1024 bytes, hence the factor.
    const quint64 bytes = memTotal.captured(1).toULongLong() * 1024ULL;
    EXPECT_EQ(SystemCapabilityProfile::physicalMemoryBytes(), bytes);
    EXPECT_EQ(machine.memoryGB, SystemCapabilityProfile::memoryGBFromBytes(bytes));

    EXPECT_EQ(machine.logicalCPUCount, static_cast<qint64>(std::thread::hardware_concurrency()));
}

TEST(SystemCapabilityProfileTests, OnDeviceModelsNeedArm64OrAvx2) {
#if defined(__aarch64__)
    const bool expected = true;
#elif defined(__x86_64__)
    // The multiline option lets ^ match at the start of any line, and the dot does not cross a
    // line break, so avx2 must stand on a flags line.
    const bool expected = QRegularExpression(QStringLiteral(R"(^flags\s*:.*\bavx2\b)"),
                                             QRegularExpression::MultilineOption)
                              .match(procFile("/proc/cpuinfo"))
                              .hasMatch();
#else
    const bool expected = false;
#endif
    EXPECT_EQ(SystemCapabilityProfile::runsOnDeviceModels(), expected);
    // Despite its name, isAppleSilicon holds the same answer as runsOnDeviceModels, so it is also
    // true on an x86-64 machine with AVX2.
    EXPECT_EQ(SystemCapabilityProfile::current().isAppleSilicon, expected);
    EXPECT_EQ(ParakeetSupport::isAppleSilicon(), expected);
    EXPECT_EQ(ParakeetSupport::isSupported(), expected);
}

} // namespace
} // namespace velmora
