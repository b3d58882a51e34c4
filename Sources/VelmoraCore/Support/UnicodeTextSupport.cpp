/*
 * Answers questions about characters, case, normal form and character class for UTF-16 text,
 * mostly by handing the text to ICU without copying it first. Boundary work goes through
 * visitGraphemeBoundaries and case mapping through mapCase, while comparison first composes both
 * sides with canonicallyComposed. Plain ASCII without CR takes a short cut that skips ICU for
 * boundaries and composition. No function reports an ICU failure: case mapping and composition
 * then return the text unchanged, and boundaries fall back to code units. Functions that return a
 * QStringView point into the caller's text, which must outlive the result.
 */
#include "UnicodeTextSupport.h"

#include <unicode/brkiter.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <limits>
#include <memory>

namespace velmora::UnicodeTextSupport {

namespace {

// The text's code units; never null, as ICU wants even for an empty text.
const char16_t* utf16(QStringView text) {
    return text.isNull() ? u"" : reinterpret_cast<const char16_t*>(text.utf16());
}

int32_t icuLength(QStringView text) {
    // Texts beyond 2^31 code units are far outside anything the program
    // handles; ICU counts in 32 bits.
    Q_ASSERT(text.size() <= std::numeric_limits<int32_t>::max());
    return static_cast<int32_t>(text.size());
}

// True when every code unit is ASCII other than CR: each code unit is then a
// user-perceived character of its own.
bool isSimpleText(QStringView text) {
    for (const QChar unit : text) {
        // CR is the one ASCII unit that can join the next one, as CR LF, so it rules out the short
        // cut.
        if (unit.unicode() >= 0x80 || unit == u'\r') {
            return false;
        }
    }
    return true;
}

struct BreakIteratorDeleter {
    void operator()(icu::BreakIterator* iterator) const { delete iterator; }
};
struct UTextDeleter {
    void operator()(UText* text) const { utext_close(text); }
};

// Calls visit with each boundary of text's user-perceived characters, 0 and
// text.size() included, until visit returns false.
template <typename Visitor>
void visitGraphemeBoundaries(QStringView text, bool fromEnd, Visitor visit) {
    // One status runs through all the set-up calls. ICU functions do nothing once it holds a
    // failure, so a single check after setText covers them, and the iterator is touched only after
    // success.
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator, BreakIteratorDeleter> iterator(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    std::unique_ptr<UText, UTextDeleter> source(
        utext_openUChars(nullptr, utf16(text), icuLength(text), &status));
    if (U_SUCCESS(status)) {
        iterator->setText(source.get(), status);
    }
    if (U_FAILURE(status)) {
        // Without the ICU data every code unit counts as a character.
        for (qsizetype offset = 0; offset <= text.size(); ++offset) {
            if (!visit(fromEnd ? text.size() - offset : offset)) {
                return;
            }
        }
        return;
    }
    // Both directions report the outer edge first: text.size() when going backwards, 0 when going
    // forwards. Callers rely on this to skip or count that first boundary.
    int32_t boundary = fromEnd ? iterator->last() : iterator->first();
    while (boundary != icu::BreakIterator::DONE) {
        if (!visit(qsizetype(boundary))) {
            return;
        }
        boundary = fromEnd ? iterator->previous() : iterator->next();
    }
}

using CaseMapping = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

QString mapCase(QStringView text, CaseMapping mapping) {
    if (text.isEmpty()) {
        return {};
    }
    // The first attempt assumes the result is as long as the input. "ß" to upper case needs 2
    // units where 1 is available, so ICU reports an overflow together with the length 2, and the
    // second attempt runs with a buffer of that size.
    QString result(text.size(), Qt::Uninitialized);
    // "" is the root locale: the same mapping whatever the user's language.
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode status = U_ZERO_ERROR;
        const int32_t length =
            mapping(reinterpret_cast<char16_t*>(result.data()), icuLength(result), utf16(text),
                    icuLength(text), "", &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            result.resize(length);
            continue;
        }
        // A result that exactly fills the buffer only raises a "not terminated" warning, which
        // U_FAILURE does not count; QString keeps its own terminator.
        if (U_FAILURE(status)) {
            return text.toString();
        }
        // Cuts off the uninitialised tail when the mapped text is shorter than the buffer.
        result.resize(length);
        return result;
    }
    return text.toString();
}

// The instance belongs to ICU and must not be deleted; null when ICU cannot load its normalisation
// data.
const icu::Normalizer2* composingNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    return U_SUCCESS(status) ? normalizer : nullptr;
}

} // namespace

std::vector<qsizetype> graphemeBoundaries(QStringView text) {
    std::vector<qsizetype> boundaries;
    if (isSimpleText(text)) {
        // One entry more than there are units, for the closing boundary: "abc" gives {0, 1, 2, 3},
        // and an empty text gives {0}.
        boundaries.resize(static_cast<size_t>(text.size()) + 1);
        for (qsizetype offset = 0; offset <= text.size(); ++offset) {
            boundaries[static_cast<size_t>(offset)] = offset;
        }
        return boundaries;
    }
    boundaries.reserve(static_cast<size_t>(text.size()) + 1);
    visitGraphemeBoundaries(text, false, [&boundaries](qsizetype boundary) {
        boundaries.push_back(boundary);
        return true;
    });
    return boundaries;
}

qsizetype graphemeCount(QStringView text) {
    if (isSimpleText(text)) {
        return text.size();
    }
    qsizetype boundaries = 0;
    visitGraphemeBoundaries(text, false, [&boundaries](qsizetype) {
        ++boundaries;
        return true;
    });
    // Boundaries outnumber characters by one: "e" + U+0301 has the boundaries 0 and 2, so it
    // counts as 1. An empty text has already returned 0 above.
    return boundaries - 1;
}

QStringView graphemePrefix(QStringView text, qsizetype count) {
    if (count <= 0) {
        return text.first(0);
    }
    if (isSimpleText(text)) {
        return text.first(std::min(count, text.size()));
    }
    // Starts at -1 because the first boundary, 0, closes no character. For "e" + U+0301 + "x" and
    // a count of 1, boundary 0 makes seen 0 and goes on; boundary 2 makes it 1 and stops with end
    // at 2. If the text runs out first, end is left at its last boundary, text.size().
    qsizetype seen = -1;
    qsizetype end = text.size();
    visitGraphemeBoundaries(text, false, [&](qsizetype boundary) {
        ++seen;
        end = boundary;
        return seen < count;
    });
    return text.first(end);
}

QStringView firstGrapheme(QStringView text) {
    return graphemePrefix(text, 1);
}

QStringView lastGrapheme(QStringView text) {
    if (text.isEmpty()) {
        return text;
    }
    qsizetype start = text.size();
    // Going backwards, the first boundary is the end of the text itself; the second is where the
    // last character starts.
    bool atEnd = true;
    visitGraphemeBoundaries(text, true, [&](qsizetype boundary) {
        if (atEnd) {
            atEnd = false;
            return true;
        }
        start = boundary;
        return false;
    });
    return text.sliced(start);
}

QString uppercased(QStringView text) {
    return mapCase(text, u_strToUpper);
}

QString lowercased(QStringView text) {
    return mapCase(text, u_strToLower);
}

QString canonicallyComposed(QStringView text) {
    const icu::Normalizer2* normalizer = composingNormalizer();
    // ASCII text is already in composed form, so it needs no normaliser.
    if (normalizer == nullptr || isSimpleText(text)) {
        return text.toString();
    }
    // The false flag says the text need not be null-terminated; this constructor aliases the
    // caller's units instead of copying them, so source must not outlive text.
    const icu::UnicodeString source(false, utf16(text), icuLength(text));
    UErrorCode status = U_ZERO_ERROR;
    if (normalizer->isNormalized(source, status) && U_SUCCESS(status)) {
        return text.toString();
    }
    status = U_ZERO_ERROR;
    const icu::UnicodeString composed = normalizer->normalize(source, status);
    if (U_FAILURE(status)) {
        return text.toString();
    }
    // The length is passed because getBuffer does not promise a terminator.
    return QString(reinterpret_cast<const QChar*>(composed.getBuffer()), composed.length());
}

bool canonicallyEquivalent(QStringView a, QStringView b) {
    // Identical units are equivalent without composing, which spares the common case two
    // conversions.
    return a == b || canonicallyComposed(a) == canonicallyComposed(b);
}

int compareCanonically(QStringView a, QStringView b) {
    const QString composedA = canonicallyComposed(a);
    const QString composedB = canonicallyComposed(b);
    // The last argument asks for code point order. By plain code units U+1F600, stored as D83D
    // DE00, would sort before U+FF5E; here it sorts after it.
    return u_strCompare(utf16(composedA), icuLength(composedA), utf16(composedB),
                        icuLength(composedB), true);
}

char32_t firstScalar(QStringView text) {
    if (text.isEmpty()) {
        return 0;
    }
    const QChar first = text.front();
    if (first.isHighSurrogate() && text.size() > 1 && text[1].isLowSurrogate()) {
        return QChar::surrogateToUcs4(first, text[1]);
    }
    // A surrogate without its partner is returned as its own value; its category is Cs, so the
    // letter, mark, number and punctuation tests all refuse it.
    return first.unicode();
}

char32_t lastScalar(QStringView text) {
    if (text.isEmpty()) {
        return 0;
    }
    const QChar last = text.back();
    if (last.isLowSurrogate() && text.size() > 1 && text[text.size() - 2].isHighSurrogate()) {
        return QChar::surrogateToUcs4(text[text.size() - 2], last);
    }
    return last.unicode();
}

bool isLetter(char32_t scalar) {
    // The macro gives one bit for the scalar's general category, and the mask holds the bits of
    // all the letter categories. The mark, number and punctuation tests work the same way.
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_L_MASK) != 0;
}

bool isMark(char32_t scalar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_M_MASK) != 0;
}

bool isNumber(char32_t scalar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_N_MASK) != 0;
}

bool isUppercase(char32_t scalar) {
    // This tests the property rather than category Lu, so it also takes characters such as "Ⓐ",
    // which is a symbol by category.
    return u_isUUppercase(static_cast<UChar32>(scalar));
}

bool isPunctuation(char32_t scalar) {
    return (U_GET_GC_MASK(static_cast<UChar32>(scalar)) & U_GC_P_MASK) != 0;
}

bool isWhitespace(char32_t scalar) {
    if (scalar < 0x80) {
        // The range covers tab, line feed, vertical tab, form feed and CR.
        return scalar == U' ' || (scalar >= U'\t' && scalar <= U'\r');
    }
    return u_isUWhiteSpace(static_cast<UChar32>(scalar));
}

bool isLineBreak(QStringView character) {
    return character == u"\n" || character == u"\r\n";
}

QString replacingRuns(QStringView text, qsizetype minimumLength, CodeUnitTest belongsToRun,
                      QStringView replacement) {
    QString output;
    // Everything before this offset is already in output. Runs that are too short do not move it,
    // so they are copied later with the text around them: with a minimum of 2 and "-" as
    // replacement, "a", two spaces, "b", one space, "c" becomes "a-b c".
    qsizetype copiedUpTo = 0;
    bool replacedAny = false;
    qsizetype index = 0;
    while (index < text.size()) {
        if (!belongsToRun(text[index])) {
            ++index;
            continue;
        }
        qsizetype runEnd = index + 1;
        while (runEnd < text.size() && belongsToRun(text[runEnd])) {
            ++runEnd;
        }
        if (runEnd - index >= minimumLength) {
            if (!replacedAny) {
                output.reserve(text.size());
                replacedAny = true;
            }
            output.append(text.sliced(copiedUpTo, index - copiedUpTo));
            output.append(replacement);
            copiedUpTo = runEnd;
        }
        index = runEnd;
    }
    if (!replacedAny) {
        return text.toString();
    }
    output.append(text.sliced(copiedUpTo));
    return output;
}

bool isWhitespaceUnit(QChar unit) {
    // Every white-space character lies below U+10000.
    return isWhitespace(unit.unicode());
}

} // namespace velmora::UnicodeTextSupport
