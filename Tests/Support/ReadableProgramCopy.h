#pragma once

#include <filesystem>

namespace dantrel::test {

// The running test program and the shared libraries it loaded from outside
// the system's folders, placed in a folder of the caller's, so that a child
// dropped to another user starts whatever the folders above the build allow
// (a checkout in /root, say). Each file is a hard link where the file system
// allows one, else a copy; the folder and the files are left readable by
// everyone. The caller removes the folder, and never changes the owner of a
// file in it (a link shares its original's).
class ReadableProgramCopy {
public:
    // Throws std::filesystem::filesystem_error when a file cannot be placed.
    explicit ReadableProgramCopy(const std::filesystem::path& folder);

    // The program to start.
    const std::filesystem::path& program() const { return program_; }
    // The folder to name in the child's LD_LIBRARY_PATH.
    const std::filesystem::path& libraryFolder() const { return libraryFolder_; }

private:
    std::filesystem::path program_;
    std::filesystem::path libraryFolder_;
};

} // namespace dantrel::test
