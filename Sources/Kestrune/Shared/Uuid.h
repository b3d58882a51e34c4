#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>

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

    const Bytes& bytes() const noexcept { return bytes_; }
    std::string text() const;

    friend bool operator==(const Uuid&, const Uuid&) = default;
    friend auto operator<=>(const Uuid&, const Uuid&) = default;

private:
    Bytes bytes_{};
};

} // namespace kestrune
