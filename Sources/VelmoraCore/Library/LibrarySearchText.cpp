/*
 * Reduces text to a folded form in which case and accents no longer count, and derives the SQL
 * search operands from a folded query. The pattern and trigram functions don't fold their input,
 * so callers pass them the result of folded().
 */
#include "LibrarySearchText.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QList>
#include <QStringList>

#include <unicode/normalizer2.h>
#include <unicode/ustring.h>

#include <vector>

namespace velmora::LibrarySearchText {

namespace {

bool isAscii(QStringView text) {
    for (const QChar unit : text) {
        if (unit.unicode() >= 0x80) {
            return false;
        }
    }
    return true;
}

QString caseFolded(QStringView text) {
    const auto* source = reinterpret_cast<const UChar*>(text.utf16());
    const auto length = static_cast<int32_t>(text.size());
    // Full folding grows a text at most threefold.
    std::vector<UChar> buffer(static_cast<std::size_t>(length) * 3 + 1);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t foldedLength = u_strFoldCase(buffer.data(), static_cast<int32_t>(buffer.size()),
                                               source, length, U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) {
        return UnicodeTextSupport::lowercased(text);
    }
    return QString(reinterpret_cast<const QChar*>(buffer.data()), foldedLength);
}

// Decomposition splits "é" into "e" and a combining acute accent, and the loop then copies
// everything but the marks. The result stays decomposed, which is harmless for matching because
// both sides go through the same steps.
QString withoutCombiningMarks(const QString& text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString result;
    result.reserve(decomposed.size());
    for (qsizetype index = 0; index < decomposed.size(); ++index) {
        const QChar unit = decomposed.at(index);
        char32_t scalar = unit.unicode();
        qsizetype width = 1;
        if (unit.isHighSurrogate() && index + 1 < decomposed.size() &&
            decomposed.at(index + 1).isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(unit, decomposed.at(index + 1));
            width = 2;
        }
        if (!UnicodeTextSupport::isMark(scalar)) {
            result.append(QStringView(decomposed).mid(index, width));
        }
        // The loop itself adds one more, so a surrogate pair moves the index by 2 in total.
        index += width - 1;
    }
    return result;
}

} // namespace

QString folded(QStringView text) {
    // ASCII holds no combining marks and its case folding is plain lowercasing, so this shortcut
    // gives the same result as the full path.
    if (isAscii(text)) {
        return text.toString().toLower();
    }
    return withoutCombiningMarks(caseFolded(text));
}

bool matches(QStringView text, QStringView query) {
    const QString foldedQuery = folded(query);
    return foldedQuery.isEmpty() || folded(text).contains(foldedQuery);
}

QString containsPattern(const QString& foldedQuery) {
    QString pattern;
    pattern.reserve(foldedQuery.size() + 2);
    pattern.append(u'%');
    for (const QChar unit : foldedQuery) {
        // The query 5%_a becomes the pattern %5\%\_a%, where only the outer percent signs are
        // wildcards.
        if (unit == u'%' || unit == u'_' || unit == u'\\') {
            pattern.append(u'\\');
        }
        pattern.append(unit);
    }
    pattern.append(u'%');
    return pattern;
}

std::optional<QString> trigramMatchExpression(const QString& foldedQuery) {
    // Character boundaries, so a trigram never splits a surrogate pair.
    QList<qsizetype> starts;
    for (qsizetype index = 0; index < foldedQuery.size(); ++index) {
        if (!foldedQuery.at(index).isLowSurrogate()) {
            starts.append(index);
        }
    }
    // The text's end counts as a last boundary, so that the final trigram has an end to read. For
    // "abcd" the boundaries are 0 to 4, and the loop takes "abc" and "bcd".
    starts.append(foldedQuery.size());
    if (starts.size() - 1 < 3) {
        return std::nullopt;
    }
    QStringList terms;
    for (qsizetype first = 0; first + 3 < starts.size(); ++first) {
        QString trigram = foldedQuery.mid(starts[first], starts[first + 3] - starts[first]);
        trigram.replace(u'"', QStringLiteral("\"\""));
        const QString term = u'"' + trigram + u'"';
        // A repeated trigram narrows nothing further: "aaaa" gives the term "aaa" once.
        if (!terms.contains(term)) {
            terms.append(term);
        }
    }
    return terms.join(QStringLiteral(" AND "));
}

} // namespace velmora::LibrarySearchText
