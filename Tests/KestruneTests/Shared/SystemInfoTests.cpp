/*
 * Checks how the host is described: `readHost` collects the facts, `summary` joins them into one
 * line, and `SystemInfoReporter` logs that line once. File lookups take a root or path argument,
 * so the tests can feed them small fake files. Processor counts and memory size still come from
 * the running machine, and are compared with the system's own answer or just checked to be above
 * zero. Memory use is parsed from a process status file.
 */
#include "Kestrune/Shared/Logging/AppLogger.h"
#include "Kestrune/Shared/SystemInfo.h"
#include "Kestrune/Shared/SystemInfoReporter.h"
#include "Support/RecordingLogSink.h"
#include "Support/TestEnvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace kestrune {
namespace {

namespace fs = std::filesystem;
using test::RecordingLogSink;
using testing::ElementsAre;
using testing::MatchesRegex;
using testing::StartsWith;

// A fake file-system root holding only the files a test writes.
class SystemInfoTests : public testing::Test {
protected:
    void SetUp() override {
        root_ = dantrel::test::TestEnvironment::root() / "system-info" /
                testing::UnitTest::GetInstance()->current_test_info()->name();
        fs::remove_all(root_);
        fs::create_directories(root_);
    }

    void write(const fs::path& relative, const std::string& content) const {
        // Parent folders are made on demand, so a test can name a deep path such as
        // `proc/device-tree/model` directly.
        fs::create_directories((root_ / relative).parent_path());
        std::ofstream(root_ / relative, std::ios::binary) << content;
    }

    fs::path root_;
};

TEST_F(SystemInfoTests, SummaryJoinsThePiecesInOrder) {
    // Active processors come before configured ones, giving `8/10`, and 16 × 2^30 bytes appear as
    // `16 GB`.
    const SystemInfo::Host host{
        .osVersion = "Debian GNU/Linux 12 (bookworm)",
        .architecture = "x86_64",
        .chip = "AMD Ryzen 7 5800X 8-Core Processor",
        .activeProcessorCount = 8,
        .processorCount = 10,
        .physicalMemoryBytes = 16ull << 30,
    };
    EXPECT_EQ(SystemInfo::summary(host),
              "Linux Debian GNU/Linux 12 (bookworm), arch=x86_64, chip=AMD Ryzen 7 5800X 8-Core "
              "Processor, cores=8/10, mem=16 GB, rosetta=false");
}

TEST_F(SystemInfoTests, ReadsTheDistributionAndProcessorModel) {
    write("etc/os-release", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 "
                            "(bookworm)\"\nID=debian\n");
    // The second processor has a different model name, which shows that the first `model name`
    // line wins.
    write("proc/cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) "
                          "Core(TM) i7-8565U CPU @ 1.80GHz\n\nprocessor\t: 1\nmodel name\t: "
                          "other\n");
    const SystemInfo::Host host = SystemInfo::readHost(root_);
    EXPECT_EQ(host.osVersion, "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(host.chip, "Intel(R) Core(TM) i7-8565U CPU @ 1.80GHz");
    // The fake root has no influence on the counts; they match `sysconf` on the real machine.
    EXPECT_EQ(host.activeProcessorCount, sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_EQ(host.processorCount, sysconf(_SC_NPROCESSORS_CONF));
    EXPECT_GT(host.physicalMemoryBytes, 0u);
}

TEST_F(SystemInfoTests, ChipFallsBackToTheBoardModelThenUnknown) {
    EXPECT_EQ(SystemInfo::readHost(root_).chip, "UnknownChip");

    write("sys/class/dmi/id/product_name", "ThinkPad X1 Carbon\n");
    EXPECT_EQ(SystemInfo::readHost(root_).chip, "ThinkPad X1 Carbon");

    // The explicit length of 31 keeps the NUL after the 30 visible characters, as device tree
    // strings end in one; it must not show up in the chip name. The product name file written
    // above is still there, so this also shows that the device tree model is preferred to it.
    write("proc/device-tree/model", std::string("Raspberry Pi 4 Model B Rev 1.4\0", 31));
    // This processor list has no `model name` line, so the lookup moves on to the board model.
    write("proc/cpuinfo", "processor\t: 0\nBogoMIPS\t: 108.00\n");
    EXPECT_EQ(SystemInfo::readHost(root_).chip, "Raspberry Pi 4 Model B Rev 1.4");
}

TEST_F(SystemInfoTests, MissingOsReleaseFallsBackToTheKernelRelease) {
    const SystemInfo::Host host = SystemInfo::readHost(root_);
    // With no release file under the root, the version comes from the running kernel, so its exact
    // text is unknown here.
    EXPECT_FALSE(host.osVersion.empty());
    // The copy under `usr/lib` is read when `etc/os-release` is absent, and single quotes are
    // stripped as double ones are.
    write("usr/lib/os-release", "PRETTY_NAME='Fedora Linux 40'\n");
    EXPECT_EQ(SystemInfo::readHost(root_).osVersion, "Fedora Linux 40");
}

TEST_F(SystemInfoTests, SummaryOfThisMachineIsOneLine) {
    EXPECT_THAT(SystemInfo::summary(),
                MatchesRegex("Linux [^\n]+, arch=[^,]+, chip=[^\n]+, cores=[0-9]+/[0-9]+, "
                             "mem=[0-9.]+ [KMGT]B, rosetta=false"));
}

TEST_F(SystemInfoTests, MemoryIsShownInBinaryUnits) {
    // Units step by 1024 and larger ones show more decimals: 1536 bytes are 1.5 KB and round to `2
    // KB`, 1536 KB show as `1.5 MB`, and gigabytes can show two places, as in `31.27 GB`. Trailing
    // zeros are left out, hence `16 GB`.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {16ull << 30, "16 GB"},    {(31ull << 30) + (27ull << 30) / 100, "31.27 GB"},
        {512, "512 bytes"},        {1536, "2 KB"},
        {1536ull << 10, "1.5 MB"}, {2ull << 40, "2 TB"},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(SystemInfo::formattedByteCount(bytes), text) << bytes;
    }
}

TEST_F(SystemInfoTests, ResidentMemoryComesFromTheStatusFile) {
    // The file counts in units of 1024 bytes, so 102400 kB become 104857600 bytes. `VmRSS` is the
    // current use and `VmHWM` the peak.
    write("status", "Name:\tdantrel\nVmHWM:\t  204800 kB\nVmRSS:\t  102400 kB\n");
    EXPECT_EQ(SystemInfo::currentResidentMemoryBytes(root_ / "status"), 102400ull * 1024);
    EXPECT_EQ(SystemInfo::peakResidentMemoryBytes(root_ / "status"), 204800ull * 1024);

    // A value that is not a number and a file that does not exist both give an empty result, not
    // zero and not an exception.
    write("broken", "VmRSS:\tlots\n");
    EXPECT_FALSE(SystemInfo::currentResidentMemoryBytes(root_ / "broken"));
    EXPECT_FALSE(SystemInfo::peakResidentMemoryBytes(root_ / "missing"));

    // The current value is read before the peak: the peak does not fall, so growth between the two
    // reads cannot break the comparison below.
    const std::optional<std::uint64_t> current = SystemInfo::currentResidentMemoryBytes();
    const std::optional<std::uint64_t> peak = SystemInfo::peakResidentMemoryBytes();
    ASSERT_TRUE(current && peak);
    EXPECT_GT(*current, 0u);
    EXPECT_GE(*peak, *current);
}

TEST_F(SystemInfoTests, TwoThreadsLoggingAtOnceWriteOneHostLine) {
    const auto recording = RecordingLogSink::install();
    // Both threads share this one reporter, which remembers whether the line was logged; the
    // loggers differ, so the limit holds across categories.
    SystemInfoReporter reporter;
    const AppLogger first("AsrModels");
    const AppLogger second("DownloadUtils");
    std::thread one([&] { reporter.logOnce(first); });
    std::thread two([&] { reporter.logOnce(second); });
    one.join();
    two.join();
    // A later call from a third place must stay silent as well.
    reporter.logOnce(first);

    const std::vector<test::RecordedLogEntry> entries = recording.sink().entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, LogLevel::info);
    EXPECT_THAT(entries[0].message, StartsWith("Host environment: Linux "));
    EXPECT_EQ(entries[0].message, "Host environment: " + SystemInfo::summary());
}

} // namespace
} // namespace kestrune
