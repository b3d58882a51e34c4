#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

namespace velmora::test {

// A fresh temporary folder into which a test writes the benchmark's input
// files, and from which it reads back what the code wrote.
class BenchmarkTestFolder {
public:
    BenchmarkTestFolder() { EXPECT_TRUE(folder_.isValid()); }

    std::filesystem::path root() const { return folder_.path().toStdString(); }
    std::filesystem::path path(const std::string& relative) const { return root() / relative; }

    // Writes bytes to the relative path, creating missing folders.
    std::filesystem::path write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path file = path(relative);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream stream(file, std::ios::binary);
        stream << bytes;
        return file;
    }

    std::filesystem::path writeJson(const std::string& relative, const nlohmann::json& json) const {
        return write(relative, json.dump(2));
    }

    static std::string read(const std::filesystem::path& file) {
        std::ifstream stream(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }

private:
    QTemporaryDir folder_;
};

} // namespace velmora::test
