#include "TextProcessor.h"

#include "VelmoraCore/Engines/Quality/TranscriptWordNormalization.h"
#include "VelmoraCore/Support/UnicodeRegularExpression.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace velmora::TextProcessor {

namespace {

namespace Unicode = UnicodeTextSupport;

// Filler words and phrases, removed in this order.
const std::vector<UnicodeRegularExpression>& fillerPatterns() {
    static const std::vector<UnicodeRegularExpression> patterns = [] {
        std::vector<UnicodeRegularExpression> built;
        for (const char* pattern :
             {"\\bum\\b", "\\buh\\b", "\\bhmm\\b", "\\bmm\\b", "\\byou know\\b", "\\bI mean\\b",
              "\\bso yeah\\b", "\\bkind of\\b", "\\bsort of\\b"}) {
            built.emplace_back(QString::fromLatin1(pattern), Qt::CaseInsensitive);
        }
        return built;
    }();
    return patterns;
}

// "\s*,\s*," replaced by ",": the commas that stood around a removed
// filler become one ("well, um, right" reads "well, right").
QString joinDoubledCommas(const QString& text) {
    const auto skipWhitespace = [&text](qsizetype index) {
        while (index < text.size() && Unicode::isWhitespaceUnit(text[index])) {
            ++index;
        }
        return index;
    };
    const auto isCommaAt = [&text](qsizetype index) {
        return index < text.size() && text[index] == u',';
    };
    QString output;
    output.reserve(text.size());
    qsizetype copiedUpTo = 0;
    qsizetype index = 0;
    while (index < text.size()) {
        const qsizetype firstComma = skipWhitespace(index);
        if (isCommaAt(firstComma)) {
            const qsizetype secondComma = skipWhitespace(firstComma + 1);
            if (isCommaAt(secondComma)) {
                output.append(QStringView(text).sliced(copiedUpTo, index - copiedUpTo));
                output.append(u',');
                index = copiedUpTo = secondComma + 1;
                continue;
            }
        }
        // No match starts in this white space or at the character after it.
        index = firstComma + 1;
    }
    output.append(QStringView(text).sliced(copiedUpTo));
    return output;
}

QString removeFillerWords(QString text) {
    for (const UnicodeRegularExpression& pattern : fillerPatterns()) {
        text = pattern.replaceAll(text, QString());
    }
    text.replace(QStringLiteral("  "), QStringLiteral(" "));
    return joinDoubledCommas(text);
}

struct Replacement {
    QString key;
    QString value;
    qsizetype keyLength = 0;
};

// Longer keys first (in user-perceived characters), so a phrase wins over
// the words inside it; keys of one length in Unicode scalar order.
std::vector<Replacement> orderedReplacements(const QMap<QString, QString>& replacements) {
    std::vector<Replacement> ordered;
    ordered.reserve(static_cast<size_t>(replacements.size()));
    for (auto entry = replacements.begin(); entry != replacements.end(); ++entry) {
        ordered.push_back({entry.key(), entry.value(), Unicode::graphemeCount(entry.key())});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& left, const auto& right) {
        if (left.keyLength != right.keyLength) {
            return left.keyLength > right.keyLength;
        }
        return Unicode::compareCanonically(left.key, right.key) < 0;
    });
    return ordered;
}

// A letter, combining mark, number or underscore: what may not touch a
// replaced key.
bool isWordCharacter(char32_t scalar) {
    return Unicode::isLetter(scalar) || Unicode::isMark(scalar) || Unicode::isNumber(scalar) ||
           scalar == U'_';
}

// Replaces the whole-word matches of one key, case-insensitively: no
// letter, combining mark, number or underscore may touch it, while a hyphen
// or full stop may ("cat" matches in "cat-like", not in "catalog"). The
// value goes in exactly as stored.
QString replaceWholeWord(const QString& text, const QString& key, const QString& value) {
    // Only the key is a pattern; its neighbours are checked here, which keeps
    // each key cheap to compile (a case-insensitive class of all letters is
    // not).
    const UnicodeRegularExpression pattern(UnicodeRegularExpression::escapedPattern(key),
                                           Qt::CaseInsensitive);
    const QStringView view(text);
    const std::vector<UnicodeRegularExpression::Match> matches =
        pattern.allMatches(text, [view](const UnicodeRegularExpression::Match& match) {
            return !isWordCharacter(Unicode::lastScalar(view.first(match.start()))) &&
                   !isWordCharacter(Unicode::firstScalar(view.sliced(match.end())));
        });
    if (matches.empty()) {
        return text;
    }
    QString output;
    output.reserve(text.size());
    qsizetype copiedUpTo = 0;
    for (const auto& match : matches) {
        output.append(view.sliced(copiedUpTo, match.start() - copiedUpTo));
        output.append(value);
        copiedUpTo = match.end();
    }
    output.append(view.sliced(copiedUpTo));
    return output;
}

// Applies the entries one after another, each to the output of the one
// before, so a shorter key can also match inside a longer key's replacement.
QString applyCustomReplacements(QString text, const QMap<QString, QString>& replacements) {
    if (replacements.isEmpty()) {
        return text;
    }
    for (const Replacement& replacement : orderedReplacements(replacements)) {
        const QString key = replacement.key.trimmed();
        if (!key.isEmpty()) {
            text = replaceWholeWord(text, key, replacement.value);
        }
    }
    return text;
}

struct SentenceUnit {
    // The sentence as matched, leading white space included.
    QStringView text;
    // Its lower-cased words, joined by single spaces; none below four words,
    // which are too short to tell a loop from a deliberate repeat.
    std::optional<QString> normalized;
};

std::optional<QString> normalizedSentence(QStringView sentence) {
    constexpr qsizetype minimumComparedWords = 4;
    const QStringList words = TranscriptWordNormalization::alphanumericWords(sentence);
    if (words.size() < minimumComparedWords) {
        return std::nullopt;
    }
    return words.join(u' ');
}

// A sentence repeated three or more times in a row is a decoder loop: only
// its first copy stays. Two copies may be meant and stay.
QString collapseRepeatedSentenceLoops(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    static const UnicodeRegularExpression sentencePattern(QStringLiteral("[^.!?]+[.!?]+|[^.!?]+$"));
    const std::vector<UnicodeRegularExpression::Match> matches = sentencePattern.allMatches(text);
    if (matches.size() < 2) {
        return text;
    }
    std::vector<SentenceUnit> units;
    units.reserve(matches.size());
    for (const auto& match : matches) {
        const QStringView sentence = match.captured(text);
        units.push_back({sentence, normalizedSentence(sentence)});
    }

    constexpr size_t minimumLoopLength = 3;
    QString output;
    output.reserve(text.size());
    size_t index = 0;
    while (index < units.size()) {
        const SentenceUnit& unit = units[index];
        if (!unit.normalized) {
            output.append(unit.text);
            ++index;
            continue;
        }
        size_t runEnd = index + 1;
        while (runEnd < units.size() && units[runEnd].normalized == unit.normalized) {
            ++runEnd;
        }
        const size_t keptEnd = runEnd - index >= minimumLoopLength ? index + 1 : runEnd;
        for (size_t kept = index; kept < keptEnd; ++kept) {
            output.append(units[kept].text);
        }
        index = runEnd;
    }
    return output;
}

// Words whose full stop does not end the sentence (compared with case).
bool isSentenceContinuingAbbreviation(QStringView word) {
    static constexpr std::array<QStringView, 10> abbreviations{
        u"e.g.", u"i.e.", u"etc.", u"vs.", u"Dr.", u"Mr.", u"Ms.", u"Prof.", u"Inc.", u"St.",
    };
    return std::find(abbreviations.begin(), abbreviations.end(), word) != abbreviations.end();
}

// Whether the full stop that ends word (characterCount user-perceived
// characters, the stop included) belongs to an abbreviation such as "Dr."
// or an initial such as "J.", where the sentence goes on.
bool fullStopContinuesWord(QStringView word, qsizetype characterCount) {
    const bool isInitial = characterCount == 2 && Unicode::isLetter(Unicode::firstScalar(word));
    return isInitial || isSentenceContinuingAbbreviation(word);
}

// Whether the full stop at index of text ends a sentence: not a decimal
// point, nor the stop of an abbreviation or an initial.
bool fullStopEndsSentence(QStringView text, qsizetype index) {
    const QStringView before = text.first(index);
    const QStringView after = text.sliced(index + 1);
    if (Unicode::isNumber(Unicode::lastScalar(before)) &&
        Unicode::isNumber(Unicode::firstScalar(after))) {
        return false;
    }
    qsizetype wordStart = index;
    while (wordStart > 0 && !Unicode::isWhitespaceUnit(text[wordStart - 1])) {
        --wordStart;
    }
    const QStringView word = text.sliced(wordStart, index + 1 - wordStart);
    return !fullStopContinuesWord(word, Unicode::graphemeCount(word));
}

// Upper-cases the first letter of the text and of every sentence, unless
// the sentence begins with a number. A sentence ends at "!", "?", a line
// break or a full stop, except the full stop of a decimal number, of an
// abbreviation such as "Dr." and of an initial such as "J.". Other
// scripts' sentence marks end no sentence.
QString capitalizesSentences(const QString& text) {
    if (text.isEmpty()) {
        return text;
    }
    const QStringView view(text);
    const std::vector<qsizetype> boundaries = Unicode::graphemeBoundaries(view);
    const size_t characterCount = boundaries.size() - 1;
    const auto character = [&](size_t index) {
        return view.sliced(boundaries[index], boundaries[index + 1] - boundaries[index]);
    };
    const auto isNumberAt = [&](size_t index) {
        return Unicode::isNumber(Unicode::firstScalar(character(index)));
    };
    // A character made of the one code unit mark.
    const auto isSingle = [](QStringView current, char16_t mark) {
        return current.size() == 1 && current.front() == mark;
    };

    QString output;
    output.reserve(text.size());
    qsizetype copiedUpTo = 0;
    bool capitalizeNext = true;
    // The current word: the characters since the last white space.
    qsizetype wordStart = 0;
    qsizetype wordLength = 0;
    for (size_t index = 0; index < characterCount; ++index) {
        const QStringView current = character(index);
        const char32_t base = Unicode::firstScalar(current);
        if (capitalizeNext && Unicode::isLetter(base)) {
            output.append(view.sliced(copiedUpTo, boundaries[index] - copiedUpTo));
            output.append(Unicode::uppercased(current));
            copiedUpTo = boundaries[index + 1];
            capitalizeNext = false;
        } else if (Unicode::isNumber(base)) {
            // A sentence may begin with a number ("7.15 from platform 4"):
            // the words after it are not its first.
            capitalizeNext = false;
        }

        if (Unicode::isWhitespace(base)) {
            wordStart = boundaries[index + 1];
            wordLength = 0;
        } else {
            ++wordLength;
        }

        if (isSingle(current, u'!') || isSingle(current, u'?') || Unicode::isLineBreak(current)) {
            capitalizeNext = true;
        } else if (isSingle(current, u'.')) {
            const bool isDecimalPoint = index > 0 && index + 1 < characterCount &&
                                        isNumberAt(index - 1) && isNumberAt(index + 1);
            const QStringView word = view.sliced(wordStart, boundaries[index + 1] - wordStart);
            if (!isDecimalPoint && !fullStopContinuesWord(word, wordLength)) {
                capitalizeNext = true;
            }
        }
    }
    output.append(view.sliced(copiedUpTo));
    return output;
}

// Ends the text with a full stop unless its last character is already a
// punctuation mark of any script (including closing brackets and quotes).
QString ensureTrailingPunctuation(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return trimmed;
    }
    if (Unicode::isPunctuation(Unicode::firstScalar(Unicode::lastGrapheme(trimmed)))) {
        return trimmed;
    }
    return trimmed + u'.';
}

// "\s{2,}" replaced by " ": line breaks included.
QString collapseWhitespaceRuns(const QString& text) {
    return Unicode::replacingRuns(text, 2, Unicode::isWhitespaceUnit, u" ");
}

} // namespace

QString process(const QString& text, const TextProcessingOptions& options) {
    QString result = text;
    if (options.removeFillerWords) {
        result = removeFillerWords(std::move(result));
    }
    result = applyCustomReplacements(std::move(result), options.customReplacements);
    result = collapseRepeatedSentenceLoops(result);
    if (options.autoCapitalize) {
        result = capitalizesSentences(result);
    }
    if (options.autoPunctuate) {
        result = ensureTrailingPunctuation(result);
    }
    return collapseWhitespaceRuns(result).trimmed();
}

QString applyOutputFormat(const QString& text, const QString& format) {
    if (format != u"bullets") {
        return text;
    }
    QStringList points;
    qsizetype pieceStart = 0;
    for (qsizetype index = 0; index <= text.size(); ++index) {
        if (index < text.size() && text.at(index) != u'!' && text.at(index) != u'?' &&
            !(text.at(index) == u'.' && fullStopEndsSentence(text, index))) {
            continue;
        }
        const QStringView piece =
            QStringView(text).sliced(pieceStart, index - pieceStart).trimmed();
        if (!piece.isEmpty()) {
            points.append(QStringLiteral("- %1.").arg(piece));
        }
        pieceStart = index + 1;
    }
    return points.size() >= 2 ? points.join(u'\n') : text;
}

} // namespace velmora::TextProcessor
