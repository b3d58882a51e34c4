#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// Parses one pinyin syllable, written with a tone mark on a vowel (nǐ) or
// with a trailing tone digit (ni3), into its base letters and tone.
class MandarinPinyinNormalizer {
public:
    struct Syllable {
        // The letters without tone marks, "v" standing for ü.
        std::string base;
        // 1 to 4 for the four tones, 5 for the neutral tone.
        int tone = 5;
        // The syllable carries the r-suffix.
        bool erhua = false;

        friend bool operator==(const Syllable&, const Syllable&) = default;
    };

    MandarinPinyinNormalizer() = delete;

    // The tone-mark form: each marked vowel gives its base letter and its
    // tone (the last marked one wins; tone 5 when none is marked); every
    // other character is kept as it is, case included.
    static Syllable normalize(std::string_view text);

    // The tone-digit form: lower-case letters (upper case is lowered, "ü"
    // is read as "v") followed by one digit 1 to 5. Nothing when the text is
    // not of that form. Never sets erhua.
    static std::optional<Syllable> parseDigitForm(std::string_view text);
};

} // namespace kestrune
