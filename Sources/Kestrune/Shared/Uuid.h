#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A 128-bit universally unique identifier. Written in its standard text form,
// upper-case hexadecimal groups 8-4-4-4-12.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The nil identifier, all zeros.
    constexpr Uuid() = default;
    explicit constexpr Uuid(const Bytes& bytes) : bytes_(bytes) {}

    // A new random (version 4) identifier from the system's secure random
    // source.
    static Uuid random();

    // The identifier written as `text`: five hexadecimal groups of 8, 4, 4, 4
    // and 12 digits joined by "-", in either case; nothing for any other text.
    static std::optional<Uuid> fromString(std::string_view text);

    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
    std::string uuidString() const;

    const Bytes& bytes() const { return bytes_; }

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend std::strong_ordering operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace kestrune

template <>
struct std::hash<kestrune::Uuid> {
    std::size_t operator()(const kestrune::Uuid& uuid) const noexcept;
};
