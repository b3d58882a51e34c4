#pragma once

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <optional>
#include <string>
#include <variant>

namespace kestrune {

// One recognised markup tag of a synthesis text.
struct SSMLParsedTag {
    struct Phoneme {
        // "ipa" when the tag names none; not used when speaking.
        std::string alphabet;
        std::string ph;
        std::string content;

        friend bool operator==(const Phoneme&, const Phoneme&) = default;
    };
    struct Sub {
        std::string alias;
        std::string content;

        friend bool operator==(const Sub&, const Sub&) = default;
    };
    struct SayAs {
        std::string interpretAs;
        std::optional<std::string> format;
        std::string content;

        friend bool operator==(const SayAs&, const SayAs&) = default;
    };
    using TagType = std::variant<Phoneme, Sub, SayAs>;

    TagType type;
    // The whole tag, in bytes of the text.
    UnicodeText::Utf8Range range;

    friend bool operator==(const SSMLParsedTag&, const SSMLParsedTag&) = default;
};

} // namespace kestrune
