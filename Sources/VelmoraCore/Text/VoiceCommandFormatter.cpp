#include "VoiceCommandFormatter.h"

#include "VelmoraCore/Support/UnicodeRegularExpression.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QHash>

#include <optional>
#include <vector>

namespace velmora::VoiceCommandFormatter {

namespace {

// Spoken form, in lower case, to the text that replaces it.
const QHash<QString, QString>& commandWordMarks() {
    static const QHash<QString, QString> marks{
        {QStringLiteral("comma"), QStringLiteral(",")},
        {QStringLiteral("period"), QStringLiteral(".")},
        {QStringLiteral("question mark"), QStringLiteral("?")},
        {QStringLiteral("exclamation mark"), QStringLiteral("!")},
        {QStringLiteral("colon"), QStringLiteral(":")},
        {QStringLiteral("semicolon"), QStringLiteral(";")},
        {QStringLiteral("new paragraph"), QStringLiteral("\n\n")},
        {QStringLiteral("new line"), QStringLiteral("\n")},
    };
    return marks;
}

// A command word with the white space before it, which goes with it. A
// command at the very start of the text has none and never matches.
const UnicodeRegularExpression& commandWordRegex() {
    static const UnicodeRegularExpression regex(
        QStringLiteral("\\s+(comma|period|question mark|exclamation mark|colon|semicolon|"
                       "new paragraph|new line)\\b"),
        Qt::CaseInsensitive);
    return regex;
}

const UnicodeRegularExpression& trailingSubmitCommandRegex() {
    static const UnicodeRegularExpression regex(
        QStringLiteral("\\s+(?:press|hit)\\s+enter[.!?]?\\s*$"), Qt::CaseInsensitive);
    return regex;
}

bool startsWhitespaceRun(QStringView text, qsizetype position) {
    return position < text.size() && UnicodeTextSupport::isWhitespaceUnit(text[position]) &&
           (position == 0 || !UnicodeTextSupport::isWhitespaceUnit(text[position - 1]));
}

// The matches of a pattern that begins with "\s+". Such a match can only
// start where a run of white space starts (inside the run, the same words
// follow with less white space before them), so the pattern is tried there
// alone rather than at every character.
std::vector<UnicodeRegularExpression::Match>
matchesAfterWhitespace(const UnicodeRegularExpression& regex, const QString& text) {
    const QStringView view(text);
    return regex.allMatchesStartingWhere(
        text, [view](qsizetype position) { return startsWhitespaceRun(view, position); });
}

// The submit command at the end of a trimmed text, if there is one. Its
// match holds exactly two runs of white space (before "press" or "hit" and
// before "enter") and reaches the end, so it can only start where the
// second-last run of white space starts.
std::optional<UnicodeRegularExpression::Match> trailingSubmitCommand(const QString& text) {
    const QStringView view(text);
    qsizetype candidate = -1;
    int runsSeen = 0;
    for (qsizetype position = text.size() - 1; position >= 0 && runsSeen < 2; --position) {
        if (startsWhitespaceRun(view, position)) {
            candidate = position;
            ++runsSeen;
        }
    }
    if (runsSeen < 2) {
        return std::nullopt;
    }
    const auto matches = trailingSubmitCommandRegex().allMatchesStartingWhere(
        text, [candidate](qsizetype position) { return position == candidate; });
    return matches.empty() ? std::nullopt : std::optional(matches.front());
}

bool isPunctuationMark(QChar character) {
    switch (character.unicode()) {
    case u',':
    case u'.':
    case u';':
    case u':':
    case u'!':
    case u'?':
        return true;
    default:
        return false;
    }
}

// "\s+([,.;:!?])" replaced by "$1": white space (line breaks included)
// directly before a mark goes.
QString removeWhitespaceBeforeMarks(const QString& text) {
    const QStringView view(text);
    QString output;
    output.reserve(text.size());
    qsizetype copiedUpTo = 0;
    qsizetype index = 0;
    while (index < text.size()) {
        if (!UnicodeTextSupport::isWhitespaceUnit(text[index])) {
            ++index;
            continue;
        }
        qsizetype runEnd = index + 1;
        while (runEnd < text.size() && UnicodeTextSupport::isWhitespaceUnit(text[runEnd])) {
            ++runEnd;
        }
        if (runEnd < text.size() && isPunctuationMark(text[runEnd])) {
            output.append(view.sliced(copiedUpTo, index - copiedUpTo));
            copiedUpTo = runEnd;
        }
        index = runEnd;
    }
    output.append(view.sliced(copiedUpTo));
    return output;
}

bool isNumberUnit(QStringView text, qsizetype index) {
    return index >= 0 && index < text.size() &&
           UnicodeTextSupport::isNumber(UnicodeTextSupport::firstScalar(text.sliced(index)));
}

bool isLetterUnit(QStringView text, qsizetype index) {
    return index >= 0 && index < text.size() && text[index].isLetter();
}

// A full stop inside a run of single letters that each end in one ("e.g.",
// "i.e.", "U.S.A.", "a.m."): the letter before it stands alone and the
// letter after it has its own full stop.
bool isInsideDottedAbbreviation(QStringView text, qsizetype index) {
    return text[index] == u'.' && isLetterUnit(text, index - 1) && !isLetterUnit(text, index - 2) &&
           !isNumberUnit(text, index - 2) && isLetterUnit(text, index + 1) &&
           index + 2 < text.size() && text[index + 2] == u'.';
}

// Whether the mark at index is written without a space after it though
// something other than white space follows: a decimal point, a time, a
// thousands separator or the points of a version or an address between two
// digits ("7.15", "10:30", "1,000", "1.2.3"), a full stop inside a dotted
// abbreviation, and the full stops of an ellipsis.
bool staysJoined(QStringView text, qsizetype index) {
    const QChar mark = text[index];
    if ((mark == u'.' || mark == u':' || mark == u',') && isNumberUnit(text, index - 1) &&
        isNumberUnit(text, index + 1)) {
        return true;
    }
    return (mark == u'.' && text[index + 1] == u'.') || isInsideDottedAbbreviation(text, index);
}

// "([,.;:!?])([^\s\n])" replaced by "$1 $2", except where the mark stays
// joined: one space after a mark that anything but white space follows,
// the character after it taken with it (so in ",,w" only the first comma
// gets one).
QString spaceAfterMarks(const QString& text) {
    const QStringView view(text);
    QString output;
    output.reserve(text.size() + text.size() / 16);
    qsizetype copiedUpTo = 0;
    qsizetype index = 0;
    while (index + 1 < text.size()) {
        if (!isPunctuationMark(text[index]) ||
            UnicodeTextSupport::isWhitespaceUnit(text[index + 1]) || staysJoined(view, index)) {
            ++index;
            continue;
        }
        output.append(view.sliced(copiedUpTo, index + 1 - copiedUpTo));
        output.append(u' ');
        copiedUpTo = index + 1;
        index += 2;
    }
    output.append(view.sliced(copiedUpTo));
    return output;
}

// Tidies the space around punctuation marks, in this order: no white space
// before a mark, one space after a mark that anything but white space
// follows (not inside a number, a dotted abbreviation or an ellipsis), runs
// of spaces and tabs made one space, at most one empty line in a row.
QString tidySpacing(const QString& text) {
    using UnicodeTextSupport::replacingRuns;
    QString tidied = spaceAfterMarks(removeWhitespaceBeforeMarks(text));
    tidied = replacingRuns(
        tidied, 2, [](QChar unit) { return unit == u' ' || unit == u'\t'; }, u" ");
    return replacingRuns(
        tidied, 3, [](QChar unit) { return unit == u'\n'; }, u"\n\n");
}

struct CommandMatch {
    qsizetype start = 0;
    qsizetype end = 0;
    QString word;
};

bool isBlank(QStringView text) {
    return text.trimmed().isEmpty();
}

QString convertEligibleCommandWords(const QString& text) {
    const UnicodeRegularExpression& regex = commandWordRegex();
    if (!regex.isValid()) {
        return text;
    }
    std::vector<CommandMatch> matches;
    for (const UnicodeRegularExpression::Match& match : matchesAfterWhitespace(regex, text)) {
        matches.push_back(
            {match.start(), match.end(), match.captured(text, 1).toString().toLower()});
    }

    QString output;
    output.reserve(text.size());
    qsizetype cursor = 0;
    for (size_t index = 0; index < matches.size(); ++index) {
        const CommandMatch& match = matches[index];
        const bool hasNext = index + 1 < matches.size();
        const bool endsText = isBlank(QStringView(text).sliced(match.end));
        const bool chainsToNext = hasNext && matches[index + 1].start == match.end;
        const auto mark = commandWordMarks().constFind(match.word);
        if (!(endsText || chainsToNext) || mark == commandWordMarks().constEnd()) {
            // Ordinary speech: copied with the surrounding text later.
            continue;
        }
        output.append(QStringView(text).sliced(cursor, match.start - cursor));
        output.append(*mark);
        cursor = match.end;
        if (mark->startsWith(u'\n')) {
            const qsizetype limit = hasNext ? matches[index + 1].start : text.size();
            while (cursor < limit && text.at(cursor).isSpace()) {
                ++cursor;
            }
        }
    }
    output.append(QStringView(text).sliced(cursor));
    return output;
}

} // namespace

VoiceCommandFormatResult format(const QString& text, bool enabled) {
    QString formatted = text.trimmed();
    if (!enabled || formatted.isEmpty()) {
        return {formatted, false};
    }

    bool submitAfterInsertion = false;
    if (const auto submit = trailingSubmitCommand(formatted)) {
        formatted = formatted.remove(submit->start(), submit->end() - submit->start()).trimmed();
        submitAfterInsertion = true;
    }

    return {tidySpacing(convertEligibleCommandWords(formatted)).trimmed(), submitAfterInsertion};
}

} // namespace velmora::VoiceCommandFormatter
