/*
 * Decides by fixed code point ranges whether a scalar may occur in text of a given script. The
 * control check runs first, then the script picks its ranges.
 */
#include "Script.h"

namespace kestrune {

namespace {

bool isWithin(char32_t scalar, char32_t first, char32_t last) {
    return scalar >= first && scalar <= last;
}

bool isAsciiLetter(char32_t scalar) {
    return isWithin(scalar, U'A', U'Z') || isWithin(scalar, U'a', U'z');
}

bool isControl(char32_t scalar) {
    return scalar < 0x20 || isWithin(scalar, 0x80, 0x9F);
}

bool isAsciiOtherThanLetter(char32_t scalar) {
    return isWithin(scalar, 0x20, 0x7F) && !isAsciiLetter(scalar);
}

} // namespace

bool acceptsScalar(Script script, char32_t scalar) {
    if (isControl(scalar)) {
        return false;
    }
    switch (script) {
    case Script::latin:
        return isWithin(scalar, 0x20, 0x7F) || isWithin(scalar, 0xA0, 0x24F) ||
               isWithin(scalar, 0x300, 0x36F) || isWithin(scalar, 0x1E00, 0x1EFF);
    case Script::cyrillic:
        // ASCII letters are shut out here while digits and punctuation pass: U+0430 and "5" are
        // accepted, "a" is not.
        return isWithin(scalar, 0x400, 0x4FF) || isAsciiOtherThanLetter(scalar);
    case Script::greek:
        return isWithin(scalar, 0x300, 0x3FF) || isWithin(scalar, 0x1F00, 0x1FFF) ||
               isAsciiOtherThanLetter(scalar);
    }
    // Reached only when script holds a value that is none of the enumerators.
    return false;
}

} // namespace kestrune
