/*
 * Ties a file descriptor to one owner at a time: moving hands it over and leaves -1 behind, so it
 * is closed once.
 */
#pragma once

#include <unistd.h>

#include <utility>

namespace velmora {

// Owns one open file descriptor and closes it when destroyed. -1 is none.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept
        : descriptor_(std::exchange(other.descriptor_, -1)) {}
    // The descriptor held so far is closed before the new one is taken. Without the self-check,
    // moving an object into itself would close its own descriptor.
    FileDescriptor& operator=(FileDescriptor&& other) noexcept {
        if (this != &other) {
            reset();
            descriptor_ = std::exchange(other.descriptor_, -1);
        }
        return *this;
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return descriptor_; }
    bool isOpen() const { return descriptor_ >= 0; }
    // The member becomes -1 before close runs, so a repeated reset() or the destructor cannot
    // close a number the system has since given to another file.
    void reset() {
        if (descriptor_ >= 0) {
            ::close(std::exchange(descriptor_, -1));
        }
    }

private:
    int descriptor_ = -1;
};

} // namespace velmora
