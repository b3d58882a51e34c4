#include "SystemInfo.h"

#include "SystemInfoReporter.h"
#include "Text/FloatText.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <charconv>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

namespace kestrune {

namespace {

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    if (!stream) {
        return std::nullopt;
    }
    std::string content{std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
    if (stream.bad()) {
        return std::nullopt;
    }
    return content;
}

// `text` without surrounding blanks and the NUL bytes device-tree strings end
// with.
std::string trimmed(std::string_view text) {
    constexpr std::string_view blanks(" \t\r\n\v\f\0", 7);
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t last = text.find_last_not_of(blanks);
    return std::string(text.substr(first, last - first + 1));
}

// The value of `key` in a file of "key<separator>value" lines, trimmed;
// the first line that has it wins.
std::optional<std::string> fieldValue(std::string_view content, std::string_view key,
                                      char separator) {
    std::istringstream lines{std::string(content)};
    for (std::string line; std::getline(lines, line);) {
        const std::size_t split = line.find(separator);
        if (split == std::string::npos || trimmed(std::string_view(line).substr(0, split)) != key) {
            continue;
        }
        return trimmed(std::string_view(line).substr(split + 1));
    }
    return std::nullopt;
}

// An os-release value without its shell quoting.
std::string unquoted(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') ||
        value.back() != value.front()) {
        return std::string(value);
    }
    const bool escapes = value.front() == '"';
    std::string result;
    const std::string_view inner = value.substr(1, value.size() - 2);
    for (std::size_t index = 0; index < inner.size(); ++index) {
        if (escapes && inner[index] == '\\' && index + 1 < inner.size()) {
            ++index;
        }
        result.push_back(inner[index]);
    }
    return result;
}

std::string kernelRelease() {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.release) : std::string();
}

std::string machineArchitecture() {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.machine) : std::string("unknown");
}

std::string operatingSystemVersion(const std::filesystem::path& root) {
    for (const char* file : {"etc/os-release", "usr/lib/os-release"}) {
        if (const std::optional<std::string> content = readFile(root / file)) {
            if (const std::optional<std::string> name = fieldValue(*content, "PRETTY_NAME", '=')) {
                if (std::string text = unquoted(*name); !text.empty()) {
                    return text;
                }
            }
        }
    }
    return kernelRelease();
}

std::optional<std::string> nonEmpty(std::optional<std::string> text) {
    if (text) {
        *text = trimmed(*text);
    }
    return text && !text->empty() ? text : std::nullopt;
}

std::string chipName(const std::filesystem::path& root) {
    if (const std::optional<std::string> cpuInfo = readFile(root / "proc/cpuinfo")) {
        if (auto model = nonEmpty(fieldValue(*cpuInfo, "model name", ':'))) {
            return *model;
        }
    }
    for (const char* file : {"proc/device-tree/model", "sys/firmware/devicetree/base/model",
                             "sys/class/dmi/id/product_name"}) {
        if (auto model = nonEmpty(readFile(root / file))) {
            return *model;
        }
    }
    return "UnknownChip";
}

long processorCount(int name) {
    const long count = sysconf(name);
    return count < 0 ? 0 : count;
}

std::uint64_t physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages < 0 || pageSize < 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// A "<number> kB" field of /proc/<pid>/status, in bytes.
std::optional<std::uint64_t> statusKilobytes(const std::filesystem::path& statusFile,
                                             std::string_view key) {
    const std::optional<std::string> content = readFile(statusFile);
    if (!content) {
        return std::nullopt;
    }
    const std::optional<std::string> value = fieldValue(*content, key, ':');
    if (!value) {
        return std::nullopt;
    }
    std::uint64_t kilobytes = 0;
    const auto [end, error] =
        std::from_chars(value->data(), value->data() + value->size(), kilobytes);
    if (error != std::errc() || std::string_view(end, value->data() + value->size()) != " kB") {
        return std::nullopt;
    }
    return kilobytes * 1024;
}

} // namespace

std::string SystemInfo::summary() {
    return summary(readHost());
}

std::string SystemInfo::summary(const Host& host) {
    return "Linux " + host.osVersion + ", arch=" + host.architecture + ", chip=" + host.chip +
           ", cores=" + std::to_string(host.activeProcessorCount) + "/" +
           std::to_string(host.processorCount) +
           ", mem=" + formattedByteCount(host.physicalMemoryBytes) + ", rosetta=false";
}

SystemInfo::Host SystemInfo::readHost(const std::filesystem::path& root) {
    return Host{
        .osVersion = operatingSystemVersion(root),
        .architecture = machineArchitecture(),
        .chip = chipName(root),
        .activeProcessorCount = processorCount(_SC_NPROCESSORS_ONLN),
        .processorCount = processorCount(_SC_NPROCESSORS_CONF),
        .physicalMemoryBytes = physicalMemory(),
    };
}

void SystemInfo::logOnce(const AppLogger& logger) {
    SystemInfoReporter::shared().logOnce(logger);
}

std::optional<std::uint64_t>
SystemInfo::currentResidentMemoryBytes(const std::filesystem::path& statusFile) {
    return statusKilobytes(statusFile, "VmRSS");
}

std::optional<std::uint64_t>
SystemInfo::peakResidentMemoryBytes(const std::filesystem::path& statusFile) {
    return statusKilobytes(statusFile, "VmHWM");
}

std::string SystemInfo::formattedByteCount(std::uint64_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    constexpr std::array<std::string_view, 5> units{"KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    const int digits = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    std::string number = FloatText::fixed(value, digits);
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') {
            number.pop_back();
        }
    }
    return number + " " + std::string(units[unit]);
}

} // namespace kestrune
