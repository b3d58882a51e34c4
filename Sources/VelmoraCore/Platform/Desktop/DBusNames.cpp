/*
 * Checks bus names and object paths in a single pass each, tracking the length of the current
 * element so that an empty one is refused wherever it stands.
 */
#include "DBusNames.h"

namespace velmora::DBusNames {
namespace {

constexpr qsizetype maximumNameLength = 255;

// Compared by range because QChar's own letter and digit tests also accept characters outside
// ASCII.
bool isAsciiLetter(QChar character) {
    return (character >= u'A' && character <= u'Z') || (character >= u'a' && character <= u'z');
}

bool isAsciiDigit(QChar character) {
    return character >= u'0' && character <= u'9';
}

bool isPathCharacter(QChar character) {
    return isAsciiLetter(character) || isAsciiDigit(character) || character == u'_';
}

bool isNameCharacter(QChar character) {
    return isPathCharacter(character) || character == u'-';
}

} // namespace

bool isValidBusName(QStringView text) {
    // The limit covers the whole name, the leading colon of a unique name included.
    if (text.isEmpty() || text.size() > maximumNameLength) {
        return false;
    }
    const bool unique = text.front() == u':';
    const QStringView elements = unique ? text.mid(1) : text;
    int elementCount = 0;
    qsizetype elementLength = 0;
    for (const QChar character : elements) {
        if (character == u'.') {
            if (elementLength == 0) {
                return false;
            }
            ++elementCount;
            elementLength = 0;
            continue;
        }
        if (!isNameCharacter(character)) {
            return false;
        }
        // Only a unique name's elements may begin with a digit.
        if (elementLength == 0 && !unique && isAsciiDigit(character)) {
            return false;
        }
        ++elementLength;
    }
    // The last element has no dot after it, hence the + 1. For ":1.42" one dot was counted and the
    // length ends at 2, so it passes; "org" has no dot and fails, and "org." ends with length 0
    // and fails.
    return elementLength > 0 && elementCount + 1 >= 2;
}

bool isValidObjectPath(QStringView text) {
    if (text.isEmpty() || text.front() != u'/') {
        return false;
    }
    if (text.size() == 1) {
        return true;
    }
    qsizetype elementLength = 0;
    for (const QChar character : text.mid(1)) {
        if (character == u'/') {
            if (elementLength == 0) {
                return false;
            }
            elementLength = 0;
            continue;
        }
        if (!isPathCharacter(character)) {
            return false;
        }
        ++elementLength;
    }
    // Refuses a trailing slash: "/a/" ends with length 0. The root "/" was accepted above.
    return elementLength > 0;
}

} // namespace velmora::DBusNames
