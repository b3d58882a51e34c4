/*
 * Computes a file's SHA-256 by feeding fixed-size blocks to libsodium's incremental hash, then
 * turns the digest into hex text. Failures to open and failures to read leave through the same
 * file-system error, so a caller never gets the hash of a partly read file.
 */
#include "FileSha256.h"

#include <sodium.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <system_error>

namespace kestrune::FileSha256 {

namespace {

constexpr std::size_t blockSize = std::size_t{1} << 20;

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

[[noreturn]] void throwReadError(const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error("Could not read the file to check it", file,
                                            std::error_code(error, std::generic_category()));
}

} // namespace

std::string of(const std::filesystem::path& file) {
    const std::unique_ptr<std::FILE, FileCloser> input(std::fopen(file.c_str(), "rb"));
    if (!input) {
        // errno is read right after fopen, before another library call can change it.
        throwReadError(file, errno);
    }
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    const auto block = std::make_unique<unsigned char[]>(blockSize);
    std::size_t read = 0;
    // fread returns 0 both at the end of the file and on an error, so ferror has to tell them
    // apart after the loop. An empty file skips the loop and gets the hash of zero bytes.
    while ((read = std::fread(block.get(), 1, blockSize, input.get())) > 0) {
        crypto_hash_sha256_update(&state, block.get(), read);
    }
    if (std::ferror(input.get()) != 0) {
        // EIO stands in when errno is 0, since an error code of 0 would read as success.
        throwReadError(file, errno != 0 ? errno : EIO);
    }
    std::array<unsigned char, crypto_hash_sha256_BYTES> digest{};
    crypto_hash_sha256_final(&state, digest.data());
    // sodium_bin2hex also writes a terminating zero: 32 bytes need 65 characters, and the returned
    // string takes the first 64.
    std::array<char, crypto_hash_sha256_BYTES * 2 + 1> text{};
    sodium_bin2hex(text.data(), text.size(), digest.data(), digest.size());
    return std::string(text.data(), crypto_hash_sha256_BYTES * 2);
}

} // namespace kestrune::FileSha256
