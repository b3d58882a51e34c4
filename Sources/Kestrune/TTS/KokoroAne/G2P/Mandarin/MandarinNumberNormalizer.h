#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrune {

// Rewrites numbers written with digits inside Mandarin text as hanzi words:
// dates, clock times, money in four currencies, percentages, fractions,
// decimals and integers, by an ordered table of fourteen ICU regular
// expressions. 2 always reads "二", never "两".
class MandarinNumberNormalizer {
public:
    MandarinNumberNormalizer() = delete;

    // Every rule in table order, each over the whole text the one before
    // left.
    static std::string normalize(std::string_view text);

    // 10015 → 一万零一十五; -5 → 负五; values of 10^16 and more (in
    // absolute value) digit by digit.
    static std::string cardinal(std::int64_t value);

    // Digits with at most one "." (2.50 → 二点五, 2.0 → 二); an integer part
    // too long for 64 bits is read digit by digit.
    static std::string decimal(std::string_view text);

    // Each decimal digit as its word, "-" as 负, "." as 点; every other
    // character is dropped.
    static std::string digitString(std::string_view text);
};

} // namespace kestrune
