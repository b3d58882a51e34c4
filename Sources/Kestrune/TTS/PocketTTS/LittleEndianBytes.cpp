/*
 * Turns raw file bytes into numbers by copying them without swapping, so it compiles only for
 * little-endian targets.
 */
#include "LittleEndianBytes.h"

#include <bit>
#include <cassert>
#include <cstring>

namespace kestrune::LittleEndianBytes {

static_assert(std::endian::native == std::endian::little,
              "data files are little-endian and copied as they are");

std::span<const std::uint8_t> unsignedBytes(std::span<const std::byte> bytes) {
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

std::vector<float> floats(std::span<const std::uint8_t> bytes) {
    std::vector<float> values(bytes.size() / sizeof(float));
    // An empty vector may return a null data(), which memcpy must not receive even for zero bytes.
    if (!values.empty()) {
        std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    }
    return values;
}

std::uint64_t uint64(std::span<const std::uint8_t> bytes) {
    assert(bytes.size() >= sizeof(std::uint64_t));
    std::uint64_t value = 0;
    // memcpy accepts any address, whereas reading through a cast pointer could be misaligned.
    std::memcpy(&value, bytes.data(), sizeof value);
    return value;
}

std::int64_t int64(std::span<const std::uint8_t> bytes) {
    return std::bit_cast<std::int64_t>(uint64(bytes));
}

} // namespace kestrune::LittleEndianBytes
