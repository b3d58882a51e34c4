/*
 * Lower-cases a text while recording, for every UTF-16 unit of the copy, which units of the source
 * it came from. Trimming, slicing and removing phrases cut the copy and that record in step and
 * share one untouched source, so recorded offsets stay valid through any chain of cuts. Reading
 * back the original spelling walks the record, not the copy.
 */
#include "LowercasedText.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <algorithm>
#include <utility>

namespace velmora {

LowercasedText::LowercasedText(const QString& text)
    : source_(std::make_shared<const QString>(text)) {
    // Each character lower-cased on its own tells where every code unit of
    // the copy comes from.
    QString lowercased;
    lowercased.reserve(text.size());
    origins_.reserve(static_cast<size_t>(text.size()));
    qsizetype position = 0;
    while (position < text.size()) {
        const QChar unit = text.at(position);
        // A surrogate pair is taken as one character of two units; a lone surrogate counts as a
        // character of one unit, so the loop moves forward on malformed text too.
        const qsizetype end = unit.isHighSurrogate() && position + 1 < text.size() &&
                                      text.at(position + 1).isLowSurrogate()
                                  ? position + 2
                                  : position + 1;
        const QString lower = unit.unicode() < 0x80
                                  ? QString(unit.toLower())
                                  : UnicodeTextSupport::lowercased(
                                        QStringView(text).sliced(position, end - position));
        lowercased += lower;
        // Each unit of the lower-cased form gets the same origin. "İ" at position 0 becomes two
        // units, both recorded as {0, 1}.
        origins_.insert(origins_.end(), static_cast<size_t>(lower.size()), Origin{position, end});
        position = end;
    }
    // Lower-casing the text as a whole also applies the rules that look at
    // a letter's neighbours (the Greek final sigma); they change a letter,
    // never a length, so the positions above still hold.
    QString whole = UnicodeTextSupport::lowercased(text);
    // The origins were counted on the character-by-character copy, so the whole-text form is taken
    // only when its length agrees; otherwise the lookup would go out of step.
    lowercased_ = whole.size() == lowercased.size() ? std::move(whole) : std::move(lowercased);
}

LowercasedText::LowercasedText(std::shared_ptr<const QString> source, QString lowercased,
                               std::vector<Origin> origins)
    : source_(std::move(source))
    , lowercased_(std::move(lowercased))
    , origins_(std::move(origins)) {}

LowercasedText LowercasedText::trimmed() const {
    qsizetype start = 0;
    qsizetype end = lowercased_.size();
    while (start < end && UnicodeTextSupport::isWhitespaceUnit(lowercased_.at(start))) {
        ++start;
    }
    while (end > start && UnicodeTextSupport::isWhitespaceUnit(lowercased_.at(end - 1))) {
        --end;
    }
    return keeping(start, end);
}

LowercasedText LowercasedText::removingAll(QStringView phrase) const {
    // An empty phrase is found at every position without moving the search on, so the loop below
    // would not end.
    if (phrase.isEmpty()) {
        return *this;
    }
    QString lowercased;
    std::vector<Origin> origins;
    qsizetype from = 0;
    qsizetype found = 0;
    while ((found = lowercased_.indexOf(phrase, from)) >= 0) {
        lowercased += QStringView(lowercased_).sliced(from, found - from);
        origins.insert(origins.end(), origins_.begin() + from, origins_.begin() + found);
        // The search resumes behind the match and does not look at text a cut has joined: removing
        // "ab" from "aabb" leaves "ab".
        from = found + phrase.size();
    }
    lowercased += QStringView(lowercased_).sliced(from);
    origins.insert(origins.end(), origins_.begin() + from, origins_.end());
    return LowercasedText(source_, std::move(lowercased), std::move(origins));
}

LowercasedText LowercasedText::sliced(qsizetype position) const {
    return keeping(std::clamp<qsizetype>(position, 0, lowercased_.size()), lowercased_.size());
}

QString LowercasedText::original(qsizetype start, qsizetype end) const {
    start = std::clamp<qsizetype>(start, 0, lowercased_.size());
    // The clamped start is the lower bound here, so a reversed range gives an empty text.
    end = std::clamp<qsizetype>(end, start, lowercased_.size());
    QString result;
    const Origin* previous = nullptr;
    for (qsizetype index = start; index < end; ++index) {
        const Origin& origin = origins_[static_cast<size_t>(index)];
        // Neighbouring units with equal origins belong to one source character, which is appended
        // once: both units of a lower-cased "İ" give back a single "İ".
        if (previous == nullptr || *previous != origin) {
            result += QStringView(*source_).sliced(origin.start, origin.end - origin.start);
        }
        previous = &origin;
    }
    return result;
}

// Expects 0 <= start <= end <= the copy's length, which both callers ensure before the call.
LowercasedText LowercasedText::keeping(qsizetype start, qsizetype end) const {
    return LowercasedText(source_, lowercased_.sliced(start, end - start),
                          std::vector<Origin>(origins_.begin() + start, origins_.begin() + end));
}

} // namespace velmora
