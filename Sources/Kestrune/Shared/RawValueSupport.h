#pragma once

#include <array>
#include <cstddef>
#include <optional>

namespace kestrune {

// The case of an enumeration whose raw value is rawValue, found among all its
// cases through the enumeration's own toRawValue; nothing when no case has
// that raw value. Each enumeration spells its raw values once, in its
// toRawValue, and reads them back through this.
template <typename Enum, std::size_t Count, typename RawValue>
std::optional<Enum> enumFromRawValue(const std::array<Enum, Count>& allCases,
                                     const RawValue& rawValue) {
    for (const Enum candidate : allCases) {
        if (toRawValue(candidate) == rawValue) {
            return candidate;
        }
    }
    return std::nullopt;
}

} // namespace kestrune
