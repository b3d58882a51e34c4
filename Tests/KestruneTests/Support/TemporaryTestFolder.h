#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kestrune::test {

// A path in the temporary folder named after the running test and `name`,
// so tests do not meet each other's files. Nothing is created.
inline std::filesystem::path temporaryTestFolder(const std::string& name) {
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    std::string folder = std::string(test->test_suite_name()) + "." + test->name() + "." + name;
    for (char& character : folder) {
        if (character == '/') {
            character = '_';
        }
    }
    return std::filesystem::temp_directory_path() / folder;
}

} // namespace kestrune::test
