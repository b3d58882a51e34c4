/*
 * Reads and changes the user's custom replacements, kept as one document in the settings store.
 * Each change goes through update(), which reads the document, applies the change to the map and
 * writes the whole map back; nothing is cached between calls. Heard texts that are canonically
 * equivalent count as one, although the map itself compares keys by code units, so the code here
 * enforces that rule on reading and on writing. The store holds a reference to the settings, which
 * must outlive it.
 */
#include "CustomReplacementsStore.h"

#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace velmora {

namespace {

using Replacements = CustomReplacementsCodec::Replacements;

// Drops every heard text canonically equivalent to `heard`.
void removeEquivalents(Replacements& replacements, const QString& heard) {
    replacements.removeIf([&heard](Replacements::iterator entry) {
        return UnicodeTextSupport::canonicallyEquivalent(entry.key(), heard);
    });
}

// A document written by some other program may hold two spellings of one
// heard text; the later one (in the map's order) is kept.
Replacements mergingEquivalents(const Replacements& decoded) {
    // Example: "é" stored as "e" plus a combining accent sorts before the form with a single code
    // unit. Both compose to the same text, so the second finds the first in spellingOfComposed,
    // removes it and stays as the only entry.
    QHash<QString, QString> spellingOfComposed;
    Replacements merged;
    for (auto entry = decoded.begin(); entry != decoded.end(); ++entry) {
        const QString composed = UnicodeTextSupport::canonicallyComposed(entry.key());
        if (const auto earlier = spellingOfComposed.constFind(composed);
            earlier != spellingOfComposed.constEnd()) {
            merged.remove(*earlier);
        }
        spellingOfComposed.insert(composed, entry.key());
        merged.insert(entry.key(), entry.value());
    }
    return merged;
}

} // namespace

CustomReplacementsStore::CustomReplacementsStore(UserDefaultsStore& defaults)
    : defaults_(defaults) {}

CustomReplacementsStore::Reading CustomReplacementsStore::read() const {
    const std::optional<QByteArray> data = defaults_.data(AppPreferencesKeys::customReplacements);
    if (!data) {
        return {};
    }
    QString error;
    std::optional<Replacements> decoded = CustomReplacementsCodec::decode(*data, error);
    if (!decoded) {
        return {{}, std::move(error)};
    }
    return {mergingEquivalents(*decoded), std::nullopt};
}

QList<CustomReplacementsStore::Entry> CustomReplacementsStore::sortedEntries() const {
    return sorted(read().replacements);
}

std::optional<QString> CustomReplacementsStore::set(const QString& heard,
                                                    const QString& replacement) {
    return update([&heard, &replacement](Replacements& replacements) {
        // Without this step, inserting another spelling of the same text would leave both keys in
        // the map.
        removeEquivalents(replacements, heard);
        replacements.insert(heard, replacement);
    });
}

std::optional<QString> CustomReplacementsStore::remove(const QString& heard) {
    return update([&heard](Replacements& replacements) { removeEquivalents(replacements, heard); });
}

QList<CustomReplacementsStore::Entry>
CustomReplacementsStore::sorted(const CustomReplacementsCodec::Replacements& replacements) {
    QList<Entry> entries;
    entries.reserve(replacements.size());
    for (auto entry = replacements.begin(); entry != replacements.end(); ++entry) {
        entries.append({entry.key(), entry.value()});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& left, const Entry& right) {
        const int order = UnicodeTextSupport::compareCanonically(left.heard, right.heard);
        // Two spellings of one text only meet in a list built by hand;
        // their code units keep the order stable.
        return order != 0 ? order < 0 : left.heard < right.heard;
    });
    return entries;
}

std::optional<QString> CustomReplacementsStore::update(
    const std::function<void(CustomReplacementsCodec::Replacements&)>& change) {
    // After a failed read the map is empty, so the document written holds only the result of the
    // change. The reason is returned after the write and does not mean that the change was
    // refused.
    Reading stored = read();
    change(stored.replacements);
    defaults_.setData(AppPreferencesKeys::customReplacements,
                      CustomReplacementsCodec::encode(stored.replacements));
    return stored.decodeError;
}

} // namespace velmora
