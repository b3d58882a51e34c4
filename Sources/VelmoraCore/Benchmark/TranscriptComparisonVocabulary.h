#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <vector>

namespace velmora {

// Gives every distinct text (a word, a user-perceived character or an n-gram
// part) a small integer key, the same key for canonically equivalent texts
// (a precomposed "é" and "e" with a combining acute), so comparisons run on
// integers. A single code unit below U+0300 is its own key.
class TranscriptComparisonVocabulary {
public:
    using Key = qint32;

    Key key(QStringView text);
    // The key text would have, or none when no such text has been seen.
    std::optional<Key> existingKey(QStringView text) const;

    std::vector<Key> keys(const QStringList& texts);
    // The keys of the user-perceived characters of text, in order.
    std::vector<Key> characterKeys(QStringView text);

private:
    static constexpr Key firstSharedKey = 0x300;

    QHash<QString, Key> keysByComposedText_;
};

} // namespace velmora
