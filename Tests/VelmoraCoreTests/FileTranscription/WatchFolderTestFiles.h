#pragma once

#include "VelmoraCore/Support/FileOperations.h"

#include <QByteArray>
#include <QFile>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace velmora::test {

// A file-system time stamp from whole seconds since 1970 and nanoseconds.
inline FileOperations::FileTime fileTime(std::int64_t seconds, std::int64_t nanoseconds = 0) {
    return FileOperations::FileTime(std::chrono::seconds(seconds) +
                                    std::chrono::nanoseconds(nanoseconds));
}

// Sets the modification time of the item at path (not following a link) to
// the nanosecond.
inline void setModificationTime(const std::filesystem::path& path, FileOperations::FileTime time) {
    const auto seconds = std::chrono::floor<std::chrono::seconds>(time);
    const timespec times[2] = {
        {0, UTIME_OMIT},
        {seconds.time_since_epoch().count(), (time - seconds).count()},
    };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline void writeFile(const std::filesystem::path& path, const QByteArray& content = "RIFF") {
    QFile file(QString::fromStdString(path.string()));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path;
    ASSERT_EQ(file.write(content), content.size());
}

// The modification time the file system reports for path.
inline FileOperations::FileTime modificationTime(const std::filesystem::path& path) {
    return FileOperations::standard()->attributesOfItem(path).value().modificationTime.value();
}

} // namespace velmora::test
