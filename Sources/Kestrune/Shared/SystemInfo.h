#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace kestrune {

class AppLogger;

// The host in one line of text, for log lines and diagnostics, and the
// process's resident memory. Nothing here fails: what cannot be read falls
// back to a stand-in.
class SystemInfo {
public:
    // What the summary line says about a host.
    struct Host {
        // The distribution's PRETTY_NAME, else the kernel release.
        std::string osVersion;
        // The machine name of uname(2), e.g. "x86_64".
        std::string architecture;
        // The processor's model name, else the board's model, else
        // "UnknownChip".
        std::string chip;
        long activeProcessorCount = 0;
        long processorCount = 0;
        std::uint64_t physicalMemoryBytes = 0;

        friend bool operator==(const Host&, const Host&) = default;
    };

    // The summary of this machine, e.g. "Linux Debian GNU/Linux 12
    // (bookworm), arch=x86_64, chip=AMD Ryzen 7 5800X 8-Core Processor,
    // cores=16/16, mem=31.27 GB, rosetta=false".
    static std::string summary();
    static std::string summary(const Host& host);

    // This machine, its files read below `root` (etc/os-release,
    // proc/cpuinfo, the device-tree and DMI model files).
    static Host readHost(const std::filesystem::path& root = "/");

    // Logs "Host environment: " and the summary at info level through
    // `logger`, the first time any caller in the process asks.
    static void logOnce(const AppLogger& logger);

    // The process's current and peak resident set in bytes, from
    // /proc/self/status (or the given status file); nothing when unreadable.
    static std::optional<std::uint64_t>
    currentResidentMemoryBytes(const std::filesystem::path& statusFile = "/proc/self/status");
    static std::optional<std::uint64_t>
    peakResidentMemoryBytes(const std::filesystem::path& statusFile = "/proc/self/status");

    // A byte count in binary units the way the summary shows memory: whole
    // KB, MB with one decimal, GB and TB with two, trailing zeros dropped
    // ("16 GB", "15.52 GB", "512 bytes").
    static std::string formattedByteCount(std::uint64_t bytes);
};

} // namespace kestrune
