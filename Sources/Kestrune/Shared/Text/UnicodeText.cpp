#include "UnicodeText.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <limits>
#include <memory>

namespace kestrune::UnicodeText {

namespace {

icu::UnicodeString toUnicodeString(std::string_view text) {
    // Texts beyond 2^31 bytes are far outside anything the package handles;
    // ICU counts in 32 bits.
    return icu::UnicodeString::fromUTF8(
        icu::StringPiece(text.data(), static_cast<int32_t>(std::min<std::size_t>(
                                          text.size(), std::numeric_limits<int32_t>::max()))));
}

std::string toUtf8(const icu::UnicodeString& text) {
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::u32string scalars(std::string_view text) {
    std::u32string result;
    result.reserve(text.size());
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(
        std::min<std::size_t>(text.size(), std::numeric_limits<int32_t>::max()));
    int32_t offset = 0;
    while (offset < length) {
        UChar32 scalar = 0;
        U8_NEXT(bytes, offset, length, scalar);
        result.push_back(scalar < 0 ? U'\uFFFD' : static_cast<char32_t>(scalar));
    }
    return result;
}

std::vector<std::string> graphemeClusters(std::string_view text) {
    const icu::UnicodeString unicode = toUnicodeString(text);
    std::vector<std::string> clusters;
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<icu::BreakIterator> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !iterator) {
        // Without ICU's data every scalar counts as a character of its own.
        for (int32_t start = 0; start < unicode.length();) {
            const int32_t end = unicode.moveIndex32(start, 1);
            clusters.push_back(toUtf8(unicode.tempSubStringBetween(start, end)));
            start = end;
        }
        return clusters;
    }
    iterator->setText(unicode);
    int32_t start = iterator->first();
    for (int32_t end = iterator->next(); end != icu::BreakIterator::DONE;
         start = end, end = iterator->next()) {
        clusters.push_back(toUtf8(unicode.tempSubStringBetween(start, end)));
    }
    return clusters;
}

std::string normalizedNFC(std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    const icu::UnicodeString unicode = toUnicodeString(text);
    if (U_FAILURE(status) || normalizer == nullptr) {
        return toUtf8(unicode);
    }
    const icu::UnicodeString normalized = normalizer->normalize(unicode, status);
    return U_FAILURE(status) ? toUtf8(unicode) : toUtf8(normalized);
}

} // namespace kestrune::UnicodeText
