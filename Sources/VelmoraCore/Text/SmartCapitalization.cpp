/*
 * Decides from the end of the field's text whether the transcript continues a sentence, and if so
 * lower-cases its first character. The early returns in apply cover the fields that leave the
 * transcript alone; lowercaseFirstCharIfAppropriate can still decline because of the transcript's
 * own first word. Text is examined through views, and a new string is built only when the case
 * changes.
 */
#include "SmartCapitalization.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <algorithm>
#include <array>

namespace velmora::SmartCapitalization {

namespace {

namespace Unicode = UnicodeTextSupport;

bool isSpaceOrTab(QChar character) {
    return character == u' ' || character == u'\t';
}

// Line breaks stay, because endsSentence has to see them: "Done\n  " is cut to "Done\n", which
// counts as a finished sentence.
QStringView trimmedOfSpacesAndTabs(QStringView text) {
    while (!text.isEmpty() && isSpaceOrTab(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isSpaceOrTab(text.back())) {
        text.chop(1);
    }
    return text;
}

bool endsSentence(QStringView character) {
    static constexpr std::array<QStringView, 4> marks{u".", u"!", u"?", u":"};
    return Unicode::isLineBreak(character) ||
           std::find(marks.begin(), marks.end(), character) != marks.end();
}

// The text up to its first space, line break or tab.
QStringView firstWord(QStringView text) {
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar character = text[index];
        if (character == u' ' || character == u'\n' || character == u'\t') {
            return text.first(index);
        }
    }
    return text;
}

QString lowercaseFirstCharIfAppropriate(const QString& text) {
    const QStringView word = firstWord(text);
    // "NASA" and "I" equal their upper-cased form and stay; "Hello" does not, as it becomes
    // "HELLO".
    const bool looksLikeAcronym = !word.isEmpty() && Unicode::uppercased(word) == word &&
                                  Unicode::isLetter(Unicode::firstScalar(word));
    if (looksLikeAcronym) {
        return text;
    }
    const QStringView first = Unicode::firstGrapheme(text);
    const char32_t base = Unicode::firstScalar(first);
    if (!Unicode::isLetter(base) || !Unicode::isUppercase(base)) {
        return text;
    }
    // The whole first grapheme is lower-cased, so combining marks stay with their letter; the rest
    // is cut by the original length, which lower-casing may change.
    QString result = Unicode::lowercased(first);
    result.append(QStringView(text).sliced(first.size()));
    return result;
}

} // namespace

QString apply(const QString& transcript, const std::optional<QString>& existingFieldText) {
    if (transcript.isEmpty() || !existingFieldText || existingFieldText->isEmpty()) {
        return transcript;
    }
    const QStringView fieldEnd = Unicode::lastGrapheme(trimmedOfSpacesAndTabs(*existingFieldText));
    if (fieldEnd.isEmpty() || endsSentence(fieldEnd)) {
        return transcript;
    }
    return lowercaseFirstCharIfAppropriate(transcript);
}

} // namespace velmora::SmartCapitalization
