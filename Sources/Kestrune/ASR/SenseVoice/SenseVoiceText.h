#pragma once

#include <string>
#include <string_view>

namespace kestrune {

// The text SenseVoice writes besides the words.
struct SenseVoiceText {
    SenseVoiceText() = delete;

    // `text` without any tag "<|...|>" (every match of "<\|[^|]*\|>"),
    // space separators and tabs trimmed from both ends.
    static std::string withoutTags(std::string_view text);
};

} // namespace kestrune
