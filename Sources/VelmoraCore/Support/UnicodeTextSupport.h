#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// The Unicode rules the text-processing code relies on, in one place and
// backed by ICU: user-perceived characters (grapheme clusters), full case
// mapping, canonical normalisation and ordering, and character classes.
// Case mapping is locale-independent, so the result never depends on the
// user's language (an "i" always upper-cases to "I"). Everything here is pure
// and safe from any thread. Regular expressions with the same character
// classes live in UnicodeRegularExpression.
namespace velmora::UnicodeTextSupport {

// User-perceived characters.

// The UTF-16 offset at which each user-perceived character of text starts,
// in order, followed by text.size(); {0} for an empty text. An emoji flag, a
// letter with its combining marks or a CR LF pair is one character.
std::vector<qsizetype> graphemeBoundaries(QStringView text);
qsizetype graphemeCount(QStringView text);
// The first count user-perceived characters of text, or all of it.
QStringView graphemePrefix(QStringView text, qsizetype count);
// The first or last user-perceived character; empty for an empty text.
QStringView firstGrapheme(QStringView text);
QStringView lastGrapheme(QStringView text);

// Case mapping, full and locale-independent: one character may become
// several ("ß" upper-cases to "SS", "İ" lower-cases to "i" and a combining
// dot).
QString uppercased(QStringView text);
QString lowercased(QStringView text);

// Normalisation and ordering.

// The canonically composed form (NFC) of text.
QString canonicallyComposed(QStringView text);
// True when a and b are the same text, whatever their normalisation form.
bool canonicallyEquivalent(QStringView a, QStringView b);
// Orders texts by the Unicode scalar values of their composed forms, so
// upper-case ASCII letters sort before lower-case ones and characters beyond
// U+FFFF after all others: negative, zero or positive.
int compareCanonically(QStringView a, QStringView b);

// Character classes. A user-perceived character is classed by its first
// Unicode scalar, its base; firstScalar gives that scalar (0 for an empty
// text).

char32_t firstScalar(QStringView text);
// The Unicode scalar that ends text (0 for an empty text).
char32_t lastScalar(QStringView text);
// General category L (letters of every script).
bool isLetter(char32_t scalar);
// General category M (combining and enclosing marks, vowel signs).
bool isMark(char32_t scalar);
// General category N (digits, letter-like and other numbers).
bool isNumber(char32_t scalar);
// The Uppercase property ("A", "É", "Σ"; not a title-case "ǅ").
bool isUppercase(char32_t scalar);
// General category P: connector, dash, open, close, initial and final quote
// and other punctuation (".", ",", ")", "'", "%", "。").
bool isPunctuation(char32_t scalar);
// The White_Space property; line breaks included.
bool isWhitespace(char32_t scalar);
// "\n" or the CR LF pair, which is a single user-perceived character.
bool isLineBreak(QStringView character);

// Runs of characters.

using CodeUnitTest = bool (*)(QChar);
// text with every run of at least minimumLength consecutive code units that
// belongsToRun accepts replaced by replacement: the regular expression
// "[...]{n,}" for a class of characters below U+10000, white space or
// spaces and tabs, without the cost of trying a match at each of them.
QString replacingRuns(QStringView text, qsizetype minimumLength, CodeUnitTest belongsToRun,
                      QStringView replacement);
// True for a white-space code unit: the "\s" of regular expressions.
bool isWhitespaceUnit(QChar unit);

} // namespace velmora::UnicodeTextSupport
