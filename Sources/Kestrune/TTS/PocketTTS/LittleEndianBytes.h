#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// Values stored little-endian in the PocketTTS data files.
namespace kestrune::LittleEndianBytes {

// The bytes a mapped or loaded file holds, as unsigned bytes.
std::span<const std::uint8_t> unsignedBytes(std::span<const std::byte> bytes);

// Consecutive 32-bit floats, copied as they are; up to three trailing bytes
// beyond the last whole value are ignored.
std::vector<float> floats(std::span<const std::uint8_t> bytes);

// The 8 bytes at the front of `bytes`, which must hold at least 8.
std::uint64_t uint64(std::span<const std::uint8_t> bytes);
std::int64_t int64(std::span<const std::uint8_t> bytes);

} // namespace kestrune::LittleEndianBytes
