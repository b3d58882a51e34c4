#pragma once

#include <filesystem>

namespace dantrel::test {

// Points every per-user folder the program writes to (XDG data, config and
// cache folders, the temporary folder) at a fresh folder for this test
// process, and removes it again at the end. Created once in a test main,
// before any Qt object exists.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();
    TestEnvironment(const TestEnvironment&) = delete;
    TestEnvironment& operator=(const TestEnvironment&) = delete;

    // The folder that holds this process's redirected folders.
    static const std::filesystem::path& root();

private:
    std::filesystem::path root_;
};

} // namespace dantrel::test
