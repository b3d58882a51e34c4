/*
 * Splits and tidies transcript text with plain character rules. Lines and words share one
 * splitting helper and differ only in the separator test they pass to it. The functions keep no
 * state and return new values.
 */
#include "MeetingTextRules.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

namespace velmora::MeetingTextRules {
namespace {

bool isNewline(QChar unit) {
    switch (unit.unicode()) {
    case 0x000A:
    case 0x000B:
    case 0x000C:
    case 0x000D:
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

// The non-empty pieces of text between the code units isSeparator accepts.
template <typename Separator>
QStringList pieces(const QString& text, Separator isSeparator) {
    QStringList result;
    qsizetype pieceStart = 0;
    // Runs one step past the last character so that the final piece is also added. The end test
    // must come first, because reading the character at that index would be out of range.
    for (qsizetype index = 0; index <= text.size(); ++index) {
        if (index == text.size() || isSeparator(text.at(index))) {
            // Adjacent separators leave nothing between them: splitting "a  b" at spaces gives "a"
            // and "b". This is also why a carriage return and line feed pair makes no empty line.
            if (index > pieceStart) {
                result.append(text.sliced(pieceStart, index - pieceStart));
            }
            pieceStart = index + 1;
        }
    }
    return result;
}

} // namespace

QStringList lines(const QString& text) {
    return pieces(text, isNewline);
}

QStringList words(const QString& text) {
    return pieces(text, [](QChar unit) { return unit == u' '; });
}

QString collapsingWhitespace(const QString& text) {
    return UnicodeTextSupport::replacingRuns(text, 1, UnicodeTextSupport::isWhitespaceUnit, u" ")
        .trimmed();
}

QString withoutSpeakerLabel(const QString& line) {
    const QString trimmed = line.trimmed();
    const qsizetype colon = trimmed.indexOf(u':');
    // A colon at index 0 has no text before it, so it counts as a label and ": hi" gives "hi".
    if (colon < 0 || QStringView(trimmed).first(colon).contains(u' ')) {
        return trimmed;
    }
    return trimmed.sliced(colon + 1).trimmed();
}

QString openingSummary(const QStringList& lines) {
    // Taking up to two entries is fine for a shorter list, and an empty list leads to the fallback
    // text.
    const QString summary = QStringList(lines.mid(0, 2)).join(u' ').trimmed();
    return summary.isEmpty() ? capturedSummary : summary;
}

bool containsAny(const QString& text, std::initializer_list<QStringView> needles) {
    for (const QStringView needle : needles) {
        if (text.contains(needle)) {
            return true;
        }
    }
    return false;
}

} // namespace velmora::MeetingTextRules
