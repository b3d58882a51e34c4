/*
 * Reduces words to the form in which repeats are compared, and splits text either by the shared
 * word rule or at white space with the spelling kept. The character filter walks Unicode scalars
 * rather than UTF-16 units, so letters that need a surrogate pair are kept whole. Its lower-cased
 * result is the form the function-word lookup expects.
 */
#include "TranscriptWordNormalization.h"

#include "VelmoraCore/Support/TranscriptWords.h"

#include <QSet>

namespace velmora::TranscriptWordNormalization {

namespace {

// Marks count so that a letter written as a base plus a combining accent keeps the accent;
// otherwise "e" followed by U+0301 would compare equal to plain "e".
bool isAlphanumeric(char32_t scalar) {
    return QChar::isLetterOrNumber(scalar) || QChar::isMark(scalar);
}

// A scalar above U+FFFF takes two UTF-16 units: U+1D400 is appended as D835 DC00.
void appendScalar(QString& target, char32_t scalar) {
    if (QChar::requiresSurrogates(scalar)) {
        target.append(QChar(QChar::highSurrogate(scalar)));
        target.append(QChar(QChar::lowSurrogate(scalar)));
    } else {
        target.append(QChar(static_cast<char16_t>(scalar)));
    }
}

// Calls visit with every Unicode scalar of text in order; an unpaired
// surrogate is passed on as it is and so counts as no letter.
template <typename Visitor>
void forEachScalar(QStringView text, Visitor visit) {
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar unit = text[index];
        if (unit.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate()) {
            visit(QChar::surrogateToUcs4(unit, text[index + 1]));
            // Skips the low half just consumed, which would otherwise be visited again as an
            // unpaired surrogate.
            ++index;
        } else {
            visit(char32_t{unit.unicode()});
        }
    }
}

} // namespace

QString alphanumericLowercased(QStringView word) {
    QString kept;
    kept.reserve(word.size());
    forEachScalar(word, [&kept](char32_t scalar) {
        if (isAlphanumeric(scalar)) {
            appendScalar(kept, scalar);
        }
    });
    // Dropped characters leave no gap, so "Don't," becomes the single word "dont", unlike in
    // alphanumericWords.
    return kept.toLower();
}

QStringList alphanumericWords(QStringView text) {
    return TranscriptWords::normalizedWords(text);
}

QStringList whitespaceSeparatedTokens(const QString& text) {
    QStringList tokens;
    // -1 means that no token is open, which is how leading and repeated spaces add nothing.
    qsizetype tokenStart = -1;
    for (qsizetype index = 0; index < text.size(); ++index) {
        if (text.at(index).isSpace()) {
            if (tokenStart >= 0) {
                tokens.append(text.mid(tokenStart, index - tokenStart));
                tokenStart = -1;
            }
        } else if (tokenStart < 0) {
            tokenStart = index;
        }
    }
    // A last token with no white space after it is still open here.
    if (tokenStart >= 0) {
        tokens.append(text.mid(tokenStart));
    }
    return tokens;
}

bool isHighFrequencyWord(const QString& normalizedWord) {
    // Built on the first call and only read afterwards. The lookup is case-sensitive, so "The" is
    // not found.
    static const QSet<QString> highFrequencyWords{
        QStringLiteral("a"),      QStringLiteral("an"),   QStringLiteral("and"),
        QStringLiteral("are"),    QStringLiteral("as"),   QStringLiteral("at"),
        QStringLiteral("be"),     QStringLiteral("but"),  QStringLiteral("by"),
        QStringLiteral("for"),    QStringLiteral("from"), QStringLiteral("could"),
        QStringLiteral("has"),    QStringLiteral("have"), QStringLiteral("i"),
        QStringLiteral("in"),     QStringLiteral("is"),   QStringLiteral("it"),
        QStringLiteral("of"),     QStringLiteral("on"),   QStringLiteral("or"),
        QStringLiteral("should"), QStringLiteral("so"),   QStringLiteral("that"),
        QStringLiteral("the"),    QStringLiteral("this"), QStringLiteral("to"),
        QStringLiteral("was"),    QStringLiteral("we"),   QStringLiteral("when"),
        QStringLiteral("where"),  QStringLiteral("with"), QStringLiteral("you"),
    };
    return highFrequencyWords.contains(normalizedWord);
}

} // namespace velmora::TranscriptWordNormalization
