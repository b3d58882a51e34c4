/*
 * Measures the CPU, memory and processor count that describe the running machine. Memory comes
 * from sysinfo first and from /proc/meminfo if that gives nothing, then is reduced to whole GiB
 * with a floor of one. Failed readings end as small usable numbers, so current() has no error
 * result.
 */
#include "SystemCapabilityProfile.h"

#include <QFile>
#include <QRegularExpression>

#include <sys/sysinfo.h>
#include <unistd.h>

#include <algorithm>

namespace velmora {

namespace {

constexpr quint64 bytesPerGiB = 1'073'741'824ULL;

// "MemTotal:       16314512 kB" from /proc/meminfo, when sysinfo fails.
quint64 memTotalFromProcMeminfo() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    if (!meminfo.open(QIODevice::ReadOnly | QIODevice::Text)) {
        return 0;
    }
    // Multiline mode lets ^ match at the start of any line, so the entry is found wherever it
    // stands in the file.
    static const QRegularExpression memTotal(QStringLiteral(R"(^MemTotal:\s+(\d+)\s+kB)"),
                                             QRegularExpression::MultilineOption);
    const auto match = memTotal.match(QString::fromLatin1(meminfo.readAll()));
    // The figure is in units of 1024 bytes: 16314512 kB becomes 16706060288 bytes, which
    // memoryGBFromBytes rounds down to 15.
    return match.hasMatch() ? match.captured(1).toULongLong() * 1024ULL : 0;
}

} // namespace

SystemCapabilityProfile SystemCapabilityProfile::current() {
    return {
        .isAppleSilicon = runsOnDeviceModels(),
        .memoryGB = memoryGBFromBytes(physicalMemoryBytes()),
        .logicalCPUCount = logicalProcessorCount(),
    };
}

qint64 SystemCapabilityProfile::memoryGBFromBytes(quint64 physicalMemoryBytes) {
    // The floor is applied before dividing, so an unreadable size of 0 gives 1 and not 0.
    return static_cast<qint64>(std::max(physicalMemoryBytes, bytesPerGiB) / bytesPerGiB);
}

bool SystemCapabilityProfile::runsOnDeviceModels() {
#if defined(__aarch64__)
    return true;
#elif defined(__x86_64__)
    // AVX2 is checked on the CPU at run time, so one x86-64 build can answer differently on
    // different machines.
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

quint64 SystemCapabilityProfile::physicalMemoryBytes() {
    struct sysinfo info {};
    if (sysinfo(&info) == 0 && info.totalram > 0) {
        // totalram counts blocks of mem_unit bytes, so the product is the size in bytes. It is
        // widened to 64 bits before multiplying to avoid overflow where long is 32 bits.
        return static_cast<quint64>(info.totalram) * std::max<quint64>(info.mem_unit, 1);
    }
    return memTotalFromProcMeminfo();
}

qint64 SystemCapabilityProfile::logicalProcessorCount() {
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf returns -1 on failure, which becomes 1 here.
    return online > 0 ? static_cast<qint64>(online) : 1;
}

} // namespace velmora
