/*
 * Creates, reads, writes and hashes 16-byte identifiers. Reading and writing use the same layout,
 * two hexadecimal digits per byte with the first byte leftmost, so text() output reads back to the
 * same bytes.
 */
#include "Uuid.h"

#include <random>

namespace kestrune {

namespace {

// Gives 0 to 15 for a hexadecimal digit of either case and -1 for any other character, which
// fromText treats as a refusal.
int hexValue(char character) {
    if (character >= '0' && character <= '9') {
        return character - '0';
    }
    if (character >= 'a' && character <= 'f') {
        return character - 'a' + 10;
    }
    if (character >= 'A' && character <= 'F') {
        return character - 'A' + 10;
    }
    return -1;
}

bool isGroupSeparatorPosition(std::size_t position) {
    return position == 8 || position == 13 || position == 18 || position == 23;
}

} // namespace

Uuid Uuid::random() {
    // Each thread seeds its own generator on its first call, so later calls need neither a lock
    // nor the random device.
    thread_local std::mt19937_64 generator{[] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device(), device(), device()};
        return std::mt19937_64(seed);
    }()};
    Bytes bytes{};
    for (std::size_t offset = 0; offset < bytes.size(); offset += 8) {
        std::uint64_t word = generator();
        for (std::size_t i = 0; i < 8; ++i) {
            // Takes the 64-bit word apart from its lowest byte up; two words fill the sixteen
            // bytes.
            bytes[offset + i] = static_cast<std::uint8_t>(word >> (8 * i));
        }
    }
    // Version 4 puts 4 in the high half of byte 6, so 0xAB becomes 0x4B. The next line sets the
    // top two bits of byte 8 to binary 10, so 0xFF becomes 0xBF.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
    return Uuid(bytes);
}

std::optional<Uuid> Uuid::fromText(std::string_view text) {
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t byteIndex = 0;
    for (std::size_t position = 0; position < text.size();) {
        if (isGroupSeparatorPosition(position)) {
            if (text[position] != '-') {
                return std::nullopt;
            }
            ++position;
            continue;
        }
        const int high = hexValue(text[position]);
        // position + 1 stays in range: with the length fixed at 36 and separators skipped, the
        // last pair starts at 34. A misplaced "-" gives -1 and is refused.
        const int low = hexValue(text[position + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[byteIndex++] = static_cast<std::uint8_t>(high * 16 + low);
        position += 2;
    }
    return Uuid(bytes);
}

std::string Uuid::text() const {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Bytes 4, 6, 8 and 10 each start a new group, which yields groups of 8, 4, 4, 4 and 12
        // digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            result.push_back('-');
        }
        result.push_back(digits[bytes_[i] >> 4]);
        result.push_back(digits[bytes_[i] & 0x0F]);
    }
    return result;
}

} // namespace kestrune

std::size_t std::hash<kestrune::Uuid>::operator()(const kestrune::Uuid& uuid) const noexcept {
    // FNV-1a over the sixteen bytes.
    std::uint64_t hash = 14695981039346656037ull;
    for (const std::uint8_t byte : uuid.bytes()) {
        hash = (hash ^ byte) * 1099511628211ull;
    }
    return static_cast<std::size_t>(hash);
}
