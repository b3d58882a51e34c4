#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

namespace dantrel::test {

// Sends what the process writes to one file descriptor (standard error, say)
// into a pipe while it exists; takeText() puts the descriptor back and
// returns what was written. Meant for short outputs: the pipe holds 64 KiB.
class FileDescriptorCapture {
public:
    explicit FileDescriptorCapture(int descriptor) : descriptor_(descriptor) {
        int ends[2];
        EXPECT_EQ(pipe2(ends, O_CLOEXEC), 0);
        readEnd_ = ends[0];
        saved_ = dup(descriptor_);
        EXPECT_GE(dup2(ends[1], descriptor_), 0);
        close(ends[1]);
    }
    ~FileDescriptorCapture() {
        restore();
        close(readEnd_);
    }
    FileDescriptorCapture(const FileDescriptorCapture&) = delete;
    FileDescriptorCapture& operator=(const FileDescriptorCapture&) = delete;

    std::string takeText() {
        restore();
        std::string text;
        char buffer[4096];
        for (ssize_t count; (count = read(readEnd_, buffer, sizeof buffer)) > 0;) {
            text.append(buffer, static_cast<std::size_t>(count));
        }
        return text;
    }

private:
    void restore() {
        if (saved_ >= 0) {
            dup2(saved_, descriptor_);
            close(saved_);
            saved_ = -1;
        }
    }

    int descriptor_;
    int readEnd_ = -1;
    int saved_ = -1;
};

} // namespace dantrel::test
