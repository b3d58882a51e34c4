#include "TranscriptWords.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <array>

namespace velmora::TranscriptWords {

namespace {

constexpr char16_t separator = u' ';

bool isAlphanumeric(char32_t scalar) {
    if (scalar < 0x80) {
        return (scalar >= U'a' && scalar <= U'z') || (scalar >= U'A' && scalar <= U'Z') ||
               (scalar >= U'0' && scalar <= U'9');
    }
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) &
            (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

void appendScalar(QString& target, char32_t scalar) {
    if (QChar::requiresSurrogates(scalar)) {
        target.append(QChar(QChar::highSurrogate(scalar)));
        target.append(QChar(QChar::lowSurrogate(scalar)));
    } else {
        target.append(QChar(static_cast<char16_t>(scalar)));
    }
}

// The full, locale-independent lower-case form of the scalar taken alone
// (so a capital sigma always becomes σ, and İ becomes i and U+0307).
void appendLowercased(QString& target, char32_t scalar) {
    if (scalar < 0x80) {
        target.append(QChar(static_cast<char16_t>(
            scalar >= U'A' && scalar <= U'Z' ? scalar + (U'a' - U'A') : scalar)));
        return;
    }
    if (!u_hasBinaryProperty(static_cast<UChar32>(scalar), UCHAR_CHANGES_WHEN_LOWERCASED)) {
        appendScalar(target, scalar);
        return;
    }
    std::array<char16_t, 2> source{};
    int32_t sourceLength = 0;
    U16_APPEND_UNSAFE(source.data(), sourceLength, static_cast<UChar32>(scalar));
    std::array<char16_t, 8> lowered{};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strToLower(lowered.data(), int32_t(lowered.size()), source.data(),
                                        sourceLength, "", &status);
    if (U_FAILURE(status)) {
        appendScalar(target, scalar);
        return;
    }
    target.append(reinterpret_cast<const QChar*>(lowered.data()), length);
}

// Whether a space in the mapped text forms one user-perceived character with
// the scalar after it (a combining mark, a spacing mark, a joiner)...
bool extendsPrecedingCharacter(char32_t scalar) {
    switch (u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_EXTEND:
    case U_GCB_SPACING_MARK:
    case U_GCB_ZWJ:
        return true;
    default:
        return false;
    }
}

// ...or with the scalar before it (a prepended letter).
bool joinsFollowingCharacter(char32_t scalar) {
    return u_getIntPropertyValue(static_cast<UChar32>(scalar), UCHAR_GRAPHEME_CLUSTER_BREAK) ==
           U_GCB_PREPEND;
}

char32_t scalarAt(QStringView text, qsizetype& index) {
    const QChar unit = text[index];
    if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
        ++index;
        return QChar::surrogateToUcs4(unit, text[index]);
    }
    return unit.unicode();
}

} // namespace

QStringList normalizedWords(QStringView text) {
    // The mapped text holds only lower-cased letters, marks and numbers and
    // spaces; words are cut at the spaces that are user-perceived characters
    // of their own. The grapheme rules join a space only with an extending
    // scalar after it or a prepended one before it, so those two checks stand
    // in for a full segmentation and keep the walk linear.
    QStringList words;
    // Transcripts average well over eight code units per word; reserving
    // spares the list its repeated moves as it grows.
    words.reserve(text.size() / 8);
    QString current;
    // A space already seen whose cluster is not yet known: it stands alone
    // unless the next scalar extends it.
    bool pendingSpace = false;
    // current is a reusable buffer: each word is copied out at its exact
    // size and the buffer keeps its capacity for the next one.
    current.reserve(64);
    auto finishWord = [&words, &current] {
        if (!current.isEmpty()) {
            words.append(QString(current.constData(), current.size()));
            current.resize(0);
        }
    };
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char32_t scalar = scalarAt(text, index);
        if (!isAlphanumeric(scalar)) {
            if (pendingSpace) {
                finishWord();
                pendingSpace = false;
            }
            if (!current.isEmpty() && current.back() != QChar(separator) &&
                joinsFollowingCharacter(UnicodeTextSupport::lastScalar(current))) {
                current.append(separator);
            } else {
                pendingSpace = true;
            }
            continue;
        }
        if (pendingSpace) {
            if (extendsPrecedingCharacter(scalar)) {
                current.append(separator);
            } else {
                finishWord();
            }
            pendingSpace = false;
        }
        appendLowercased(current, scalar);
    }
    finishWord();
    return words;
}

} // namespace velmora::TranscriptWords
