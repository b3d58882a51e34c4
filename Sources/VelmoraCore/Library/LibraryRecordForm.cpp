#include "LibraryRecordForm.h"

#include <optional>

namespace velmora {

namespace {

// The characters SQLite's ltrim() skips in a listing fetch.
bool isSkippedBlank(QChar unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\v' || unit == u'\f' ||
           unit == u'\r';
}

// Where the character after the first count characters of text begins, or
// none when text has no more than count characters. A surrogate pair is one
// character.
std::optional<qsizetype> endOfCharacters(const QString& text, qsizetype from, qsizetype count) {
    qsizetype index = from;
    for (qsizetype character = 0; character < count; ++character) {
        if (index >= text.size()) {
            return std::nullopt;
        }
        const bool pair = text.at(index).isHighSurrogate() && index + 1 < text.size() &&
                          text.at(index + 1).isLowSurrogate();
        index += pair ? 2 : 1;
    }
    return index < text.size() ? std::optional(index) : std::nullopt;
}

} // namespace

TranscriptionRecord listingFormOf(TranscriptionRecord record) {
    if (record.isTextAbbreviated || !endOfCharacters(record.text, 0, listingTextLength)) {
        return record;
    }
    qsizetype start = 0;
    while (start < record.text.size() && isSkippedBlank(record.text.at(start))) {
        ++start;
    }
    const qsizetype end =
        endOfCharacters(record.text, start, listingTextLength).value_or(record.text.size());
    record.text = record.text.mid(start, end - start);
    record.isTextAbbreviated = true;
    return record;
}

} // namespace velmora
