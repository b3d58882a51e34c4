/*
 * Writes UUIDs in upper case without braces, and parses text only after checking its length,
 * hyphens and digits.
 */
#include "UUIDStringSupport.h"

namespace velmora::UUIDStringSupport {
namespace {

constexpr qsizetype canonicalLength = 36;

bool isHyphenPosition(qsizetype index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

bool isHexadecimalDigit(QChar character) {
    const char16_t unit = character.unicode();
    return (unit >= u'0' && unit <= u'9') || (unit >= u'a' && unit <= u'f') ||
           (unit >= u'A' && unit <= u'F');
}

bool hasCanonicalShape(const QString& text) {
    if (text.size() != canonicalLength) {
        return false;
    }
    for (qsizetype index = 0; index < canonicalLength; ++index) {
        const QChar character = text.at(index);
        const bool fits =
            isHyphenPosition(index) ? character == QLatin1Char('-') : isHexadecimalDigit(character);
        if (!fits) {
            return false;
        }
    }
    return true;
}

} // namespace

QString canonicalString(const QUuid& uuid) {
    return uuid.toString(QUuid::WithoutBraces).toUpper();
}

std::optional<QUuid> uuidFromString(const QString& text) {
    // QUuid::fromString also takes braces and reports failure only as a null UUID, so the shape is
    // checked first. Text made of zeros in the right shape therefore yields a null QUuid inside
    // the optional, distinct from nullopt.
    if (!hasCanonicalShape(text)) {
        return std::nullopt;
    }
    return QUuid::fromString(text);
}

} // namespace velmora::UUIDStringSupport
