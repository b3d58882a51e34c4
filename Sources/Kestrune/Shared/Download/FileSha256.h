#pragma once

#include <filesystem>
#include <string>

namespace kestrune::FileSha256 {

// The SHA-256 of the file's bytes as 64 lower-case hex digits, read in
// blocks so a file of gigabytes costs no more memory than a small one.
// Throws std::filesystem::filesystem_error when the file cannot be read.
std::string of(const std::filesystem::path& file);

} // namespace kestrune::FileSha256
