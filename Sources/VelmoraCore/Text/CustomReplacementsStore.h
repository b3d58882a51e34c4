#pragma once

#include "VelmoraCore/Text/CustomReplacementsCodec.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace velmora {

class UserDefaultsStore;

// The read-modify-write of the user's custom replacements under
// "customReplacements", shared by every writer (the vocabulary editor and
// the vocabulary learner). Each change starts from the value stored at that
// moment, so an entry another writer added meanwhile is never lost. Heard
// texts are compared as Unicode text: canonically equivalent spellings
// ("é" composed or as "e" and a combining accent) are one entry, while
// texts that differ in letter case are two. Main thread only.
class CustomReplacementsStore {
public:
    struct Entry {
        QString heard;
        QString replacement;

        bool operator==(const Entry&) const = default;
    };

    // What reading the stored value found: the replacements (empty when the
    // key is absent, holds no data, or the data is not a JSON object of
    // strings) and, for data that could not be decoded, the reason.
    struct Reading {
        CustomReplacementsCodec::Replacements replacements;
        std::optional<QString> decodeError;
    };

    explicit CustomReplacementsStore(UserDefaultsStore& defaults);

    Reading read() const;
    // The stored replacements ordered by heard text (see sorted()).
    QList<Entry> sortedEntries() const;

    // Sets the replacement of `heard`, replacing the entry of the same or a
    // canonically equivalent heard text, and writes the result. Unreadable
    // stored data counts as no replacements; its reason is returned.
    std::optional<QString> set(const QString& heard, const QString& replacement);
    // Removes the entry of `heard` (or of a canonically equivalent text) and
    // writes the result, also when there was no such entry.
    std::optional<QString> remove(const QString& heard);

    // The entries ordered by the Unicode scalar values of their composed
    // heard texts: no case folding and no locale rules, so "Teh" comes
    // before "teh" and "Z" before "a".
    static QList<Entry> sorted(const CustomReplacementsCodec::Replacements& replacements);

private:
    std::optional<QString>
    update(const std::function<void(CustomReplacementsCodec::Replacements&)>& change);

    UserDefaultsStore& defaults_;
};

} // namespace velmora
