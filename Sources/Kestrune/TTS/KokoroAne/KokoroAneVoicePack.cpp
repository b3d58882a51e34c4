/*
 * Reads a voice file into one flat float vector and cuts from it the style that fits a phoneme
 * count. load() checks the file size, reads the floats and passes them to the constructor, which
 * enforces the element count; slice() relies on that count and does no bounds check of its own.
 */
#include "KokoroAneVoicePack.h"

#include "KokoroAneConstants.h"
#include "KokoroAneError.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
#include <utility>

namespace kestrune {

namespace {

static_assert(std::endian::native == std::endian::little,
              "voice files hold little-endian floats and are copied as they are");

// One factor is widened first, so the product is computed as size_t: 510 * 256 = 130560.
constexpr std::size_t elementCount =
    std::size_t{KokoroAneConstants::voicePackRows} * KokoroAneConstants::voicePackCols;
constexpr std::size_t halfRow = KokoroAneConstants::voicePackCols / 2;

KokoroAneError wrongElementCount(std::uintmax_t count) {
    return KokoroAneError::invalidVoicePack("expected " + std::to_string(elementCount) +
                                            " fp32 elements, got " + std::to_string(count));
}

[[noreturn]] void throwReadError(const std::filesystem::path& file, int error) {
    throw std::filesystem::filesystem_error("Cannot read voice pack", file,
                                            std::error_code(error, std::generic_category()));
}

} // namespace

KokoroAneVoicePack KokoroAneVoicePack::load(const std::filesystem::path& file) {
    if (!std::filesystem::exists(file)) {
        throw KokoroAneError::voicePackMissing(file);
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        // errno may still be 0 after a failed open; EIO then stands in, as code 0 would mean
        // success.
        throwReadError(file, errno != 0 ? errno : EIO);
    }
    // The size decides the outcome before anything is read, so a file of
    // the wrong size is never read into memory whole.
    const std::uintmax_t byteCount = std::filesystem::file_size(file);
    // Must come before the count check, whose division drops a remainder: 522241 bytes / 4 also
    // gives 130560 and would pass there.
    if (byteCount % sizeof(float) != 0) {
        throw KokoroAneError::invalidVoicePack(
            "file size " + std::to_string(byteCount) +
            " is not a multiple of sizeof(Float)=" + std::to_string(sizeof(float)));
    }
    if (byteCount / sizeof(float) != elementCount) {
        throw wrongElementCount(byteCount / sizeof(float));
    }
    std::vector<float> storage(elementCount);
    stream.read(reinterpret_cast<char*>(storage.data()),
                static_cast<std::streamsize>(elementCount * sizeof(float)));
    // Catches a file that became shorter after its size was taken, or a read that failed midway.
    if (stream.gcount() != static_cast<std::streamsize>(elementCount * sizeof(float))) {
        throwReadError(file, EIO);
    }
    return KokoroAneVoicePack(std::move(storage));
}

KokoroAneVoicePack::KokoroAneVoicePack(std::vector<float> storage) : storage_(std::move(storage)) {
    if (storage_.size() != elementCount) {
        throw wrongElementCount(storage_.size());
    }
}

KokoroAneVoicePack::Style KokoroAneVoicePack::slice(std::int64_t phonemeCount) const {
    const std::int64_t lastRow = KokoroAneConstants::voicePackRows - 1;
    // Clamp before subtracting, so the smallest count cannot overflow.
    const std::int64_t row = std::clamp<std::int64_t>(phonemeCount, 1, lastRow + 1) - 1;
    // For 12 characters the row is 11, so start is 2816, middle 2944 and end 3072. For 600 the row
    // is 509, and end falls exactly on the end of the storage, 130560.
    const auto start =
        storage_.begin() + static_cast<std::ptrdiff_t>(row * KokoroAneConstants::voicePackCols);
    const auto middle = start + static_cast<std::ptrdiff_t>(halfRow);
    const auto end = middle + static_cast<std::ptrdiff_t>(halfRow);
    // The second half of the row comes first here because styleS is the first field. Both have the
    // same type and length, so swapping them would compile and go unnoticed.
    return Style{std::vector<float>(middle, end), std::vector<float>(start, middle)};
}

} // namespace kestrune
