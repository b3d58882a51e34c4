#include "IntegerText.h"

#include <charconv>
#include <system_error>

namespace kestrune::IntegerText {

std::optional<std::int64_t> signedDecimal(std::string_view text) {
    // from_chars takes a "-" but never a "+", so a plus sign is dropped here.
    std::size_t firstDigit = 0;
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    } else if (!text.empty() && text.front() == '-') {
        firstDigit = 1;
    }
    if (firstDigit >= text.size() || text[firstDigit] < '0' || text[firstDigit] > '9') {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const char* const end = text.data() + text.size();
    const std::from_chars_result result = std::from_chars(text.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end) {
        return std::nullopt;
    }
    return value;
}

} // namespace kestrune::IntegerText
