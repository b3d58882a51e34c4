#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// A 128-bit universally unique identifier. Value type; random() makes a new
// version 4 identifier, text() gives its canonical upper-case form.
class Uuid {
public:
    using Bytes = std::array<std::uint8_t, 16>;

    // The all-zero identifier.
    Uuid() = default;
    explicit Uuid(const Bytes& bytes) : bytes_(bytes) {}

    static Uuid random();

    // The identifier written as `text`: five hexadecimal groups of 8, 4, 4, 4
    // and 12 digits joined by "-", in either case; nothing for any other text.
    static std::optional<Uuid> fromText(std::string_view text);

    const Bytes& bytes() const noexcept { return bytes_; }
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace kestrune

template <>
struct std::hash<kestrune::Uuid> {
    std::size_t operator()(const kestrune::Uuid& uuid) const noexcept;
};
