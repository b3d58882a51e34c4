#include "Base64Text.h"

#include <array>
#include <string>

namespace kestrune::Base64Text {
namespace {

constexpr int padding = 64;
constexpr int foreign = -1;

constexpr std::array<int, 256> makeSextets() {
    std::array<int, 256> table{};
    table.fill(foreign);
    for (int i = 0; i < 26; ++i) {
        table[std::size_t('A' + i)] = i;
        table[std::size_t('a' + i)] = 26 + i;
    }
    for (int i = 0; i < 10; ++i) {
        table[std::size_t('0' + i)] = 52 + i;
    }
    table[std::size_t('+')] = 62;
    table[std::size_t('/')] = 63;
    table[std::size_t('=')] = padding;
    return table;
}

constexpr std::array<int, 256> sextets = makeSextets();

} // namespace

std::optional<std::vector<std::uint8_t>> decodeIgnoringUnknownCharacters(std::string_view text) {
    std::vector<int> values;
    values.reserve(text.size());
    for (const char character : text) {
        if (const int value = sextets[static_cast<unsigned char>(character)]; value != foreign) {
            values.push_back(value);
        }
    }
    if (values.size() % 4 != 0) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() / 4 * 3);
    for (std::size_t group = 0; group < values.size(); group += 4) {
        const bool last = group + 4 == values.size();
        const int a = values[group];
        const int b = values[group + 1];
        const int c = values[group + 2];
        const int d = values[group + 3];
        if (a == padding || b == padding || (c == padding && d != padding) ||
            (!last && (c == padding || d == padding))) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<std::uint8_t>((a << 2) | (b >> 4)));
        if (c != padding) {
            bytes.push_back(static_cast<std::uint8_t>(((b & 0x0f) << 4) | (c >> 2)));
        }
        if (d != padding) {
            bytes.push_back(static_cast<std::uint8_t>(((c & 0x03) << 6) | d));
        }
    }
    return bytes;
}

} // namespace kestrune::Base64Text
