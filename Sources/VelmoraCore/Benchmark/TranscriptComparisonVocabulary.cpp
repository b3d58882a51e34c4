/*
 * Numbers texts by their canonically composed form. Single low code units stand for themselves and
 * take no room in the hash; other texts get consecutive numbers from firstSharedKey in the order
 * they are first seen. Keys therefore compare meaningfully only within one vocabulary.
 */
#include "TranscriptComparisonVocabulary.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

namespace velmora {

namespace {

// Every character below U+0300 is its own canonical composition.
bool isOwnKey(QStringView text) {
    return text.size() == 1 && text.front().unicode() < 0x300;
}

} // namespace

TranscriptComparisonVocabulary::Key TranscriptComparisonVocabulary::key(QStringView text) {
    if (isOwnKey(text)) {
        return Key(text.front().unicode());
    }
    // The test is repeated after composing: "e" followed by U+0301 becomes U+00E9, key 233, the
    // same as the precomposed letter gets above.
    const QString composed = UnicodeTextSupport::canonicallyComposed(text);
    if (isOwnKey(composed)) {
        return Key(composed.front().unicode());
    }
    const auto found = keysByComposedText_.constFind(composed);
    if (found != keysByComposedText_.cend()) {
        return found.value();
    }
    // The size before the insertion gives the next number: 768 for the first shared text, 769 for
    // the second. Removing entries would make numbers repeat.
    const Key next = firstSharedKey + Key(keysByComposedText_.size());
    keysByComposedText_.insert(composed, next);
    return next;
}

std::optional<TranscriptComparisonVocabulary::Key>
TranscriptComparisonVocabulary::existingKey(QStringView text) const {
    const QString composed = UnicodeTextSupport::canonicallyComposed(text);
    if (isOwnKey(composed)) {
        return Key(composed.front().unicode());
    }
    const auto found = keysByComposedText_.constFind(composed);
    if (found == keysByComposedText_.cend()) {
        return std::nullopt;
    }
    return found.value();
}

std::vector<TranscriptComparisonVocabulary::Key>
TranscriptComparisonVocabulary::keys(const QStringList& texts) {
    std::vector<Key> result;
    result.reserve(size_t(texts.size()));
    for (const QString& text : texts) {
        result.push_back(key(text));
    }
    return result;
}

std::vector<TranscriptComparisonVocabulary::Key>
TranscriptComparisonVocabulary::characterKeys(QStringView text) {
    const std::vector<qsizetype> boundaries = UnicodeTextSupport::graphemeBoundaries(text);
    std::vector<Key> result;
    // There is one more boundary than there are characters. This relies on at least one boundary
    // even for empty text, since the unsigned subtraction would otherwise wrap.
    result.reserve(boundaries.size() - 1);
    for (size_t index = 0; index + 1 < boundaries.size(); ++index) {
        result.push_back(
            key(text.sliced(boundaries[index], boundaries[index + 1] - boundaries[index])));
    }
    return result;
}

} // namespace velmora
