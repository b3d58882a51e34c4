#pragma once

#include <QtGlobal>

namespace velmora {

// What this machine offers the on-device models. Values are plain so rules
// can be tested with any machine; current() measures the real one.
struct SystemCapabilityProfile {
    // "Apple silicon" on Linux: a 64-bit CPU that runs the on-device models,
    // that is arm64, or x86-64 with AVX2.
    bool isAppleSilicon = false;
    // Physical memory in whole GiB, at least 1.
    qint64 memoryGB = 1;
    // Logical processors online.
    qint64 logicalCPUCount = 1;

    bool operator==(const SystemCapabilityProfile&) const = default;

    // Measures this machine on every call.
    static SystemCapabilityProfile current();

    // Physical memory raised to at least 1 GiB, in whole GiB rounded down.
    static qint64 memoryGBFromBytes(quint64 physicalMemoryBytes);
    // arm64, or x86-64 whose CPU supports AVX2.
    static bool runsOnDeviceModels();
    // The machine's physical memory in bytes; 0 when it cannot be read.
    static quint64 physicalMemoryBytes();
    // Logical processors online, at least 1.
    static qint64 logicalProcessorCount();
};

} // namespace velmora
