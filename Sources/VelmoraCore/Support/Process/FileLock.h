#pragma once

#include "FileDescriptor.h"

#include <qcoro/qcorotask.h>

#include <filesystem>

namespace velmora {

// An advisory lock (flock) on one file, held while this lives. Locks taken
// through separate FileLocks exclude each other also within one process.
class FileLock {
public:
    enum class Mode {
        // Many holders at once; excludes exclusive holders.
        shared,
        // One holder alone.
        exclusive,
    };

    // Opens the file (creating it, but not its folder) and waits off the
    // calling thread until the lock is granted. Throws PlatformError when
    // the file cannot be opened or locked.
    static QCoro::Task<FileLock> acquire(std::filesystem::path file, Mode mode);

    FileLock(FileLock&&) noexcept = default;
    FileLock& operator=(FileLock&&) noexcept = default;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() = default;

private:
    explicit FileLock(FileDescriptor descriptor) : descriptor_(std::move(descriptor)) {}

    // Closing it releases the lock.
    FileDescriptor descriptor_;
};

} // namespace velmora
