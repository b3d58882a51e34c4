#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace kestrune {

// What a character is to the word it belongs to; the raw value is the
// state's index in every table of the Jieba HMM.
enum class JiebaHmmState : std::uint8_t {
    begin = 0,
    middle = 1,
    end = 2,
    single = 3,
};

inline constexpr std::array<JiebaHmmState, 4> allJiebaHmmStates{
    JiebaHmmState::begin, JiebaHmmState::middle, JiebaHmmState::end, JiebaHmmState::single};

constexpr int toRawValue(JiebaHmmState state) {
    return static_cast<int>(state);
}

constexpr std::optional<JiebaHmmState> jiebaHmmStateFromRawValue(int rawValue) {
    if (rawValue < 0 || rawValue > 3) {
        return std::nullopt;
    }
    return static_cast<JiebaHmmState>(rawValue);
}

} // namespace kestrune
