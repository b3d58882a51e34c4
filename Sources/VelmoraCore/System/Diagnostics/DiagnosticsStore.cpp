/*
 * Keeps event counts as one JSON object under a single settings key and builds the support
 * snapshot from them. Recording reads the whole object, raises one count and writes the whole
 * object back, all under the lock. Data that does not parse, or that holds something other than
 * whole numbers, reads as no counts. The collection preference gates both recording and what the
 * snapshot shows.
 */
#include "DiagnosticsStore.h"

#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <limits>

namespace velmora {

namespace {

// The stored JSON object, when the data holds one.
std::optional<QJsonObject> jsonObject(const std::optional<QByteArray>& data) {
    if (!data) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    return document.object();
}

// Relies on the variant type Qt gives a JSON number: 3 arrives as LongLong and is accepted, while
// 2.5 arrives as a double and \"3\" as a string, and both are refused.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    const QVariant number = value.toVariant();
    if (number.typeId() != QMetaType::LongLong) {
        return std::nullopt;
    }
    return number.toLongLong();
}

} // namespace

DiagnosticsStore& DiagnosticsStore::shared() {
    return RootInstance<DiagnosticsStore>::installed("DiagnosticsStore");
}

DiagnosticsStore::DiagnosticsStore(std::shared_ptr<UserDefaultsStore> defaults, Clock now)
    : defaults_(std::move(defaults)), now_(std::move(now)) {
    if (!now_) {
        now_ = [] {
            return QDateTime::currentDateTimeUtc();
        };
    }
}

void DiagnosticsStore::record(DiagnosticsEvent event) {
    // Checked before the lock is taken; with collection off, the stored counts are neither read
    // nor rewritten.
    if (!AppPreferences(defaults_).diagnosticsCollectionEnabled()) {
        return;
    }
    // Held from load to save. Otherwise two threads could both read 4 and both write 5, losing one
    // event.
    const std::lock_guard guard(lock_);
    QMap<QString, qint64> counts = loadCounts();
    // Indexing inserts a zero for an event not counted before, so its first record stores 1.
    qint64& count = counts[toRawValue(event)];
    if (count < std::numeric_limits<qint64>::max()) {
        ++count;
    }
    saveCounts(counts);
}

qint64 DiagnosticsStore::count(DiagnosticsEvent event) const {
    return loadCounts().value(toRawValue(event), 0);
}

void DiagnosticsStore::reset() {
    const std::lock_guard guard(lock_);
    defaults_->removeObject(countsKey);
}

QMap<QString, qint64> DiagnosticsStore::loadCounts() const {
    const std::optional<QJsonObject> object = jsonObject(defaults_->data(countsKey));
    if (!object) {
        return {};
    }
    QMap<QString, qint64> counts;
    for (auto it = object->begin(); it != object->end(); ++it) {
        const std::optional<qint64> count = wholeNumber(it.value());
        // All or nothing: one value that isn't a whole number makes the entire tally read as
        // empty.
        if (!count) {
            return {};
        }
        counts.insert(it.key(), *count);
    }
    return counts;
}

void DiagnosticsStore::saveCounts(const QMap<QString, qint64>& counts) {
    QJsonObject object;
    for (auto it = counts.begin(); it != counts.end(); ++it) {
        object.insert(it.key(), it.value());
    }
    defaults_->setData(countsKey, QJsonDocument(object).toJson(QJsonDocument::Compact));
}

qint64 DiagnosticsStore::customReplacementCount() const {
    const std::optional<QJsonObject> replacements =
        jsonObject(defaults_->data(AppPreferencesKeys::customReplacements));
    if (!replacements) {
        return 0;
    }
    // A single replacement that isn't a string makes the count 0, the same as for absent data.
    for (const QJsonValue& replacement : *replacements) {
        if (!replacement.isString()) {
            return 0;
        }
    }
    return replacements->size();
}

DiagnosticsSnapshot DiagnosticsStore::snapshot(const QString& appVersion) const {
    const AppPreferences preferences(defaults_);
    const bool collectionEnabled = preferences.diagnosticsCollectionEnabled();
    // The values are positional and must follow the member order of DiagnosticsSnapshot; the
    // neighbouring bools would swap without a compile error.
    return DiagnosticsSnapshot{
        now_(),
        appVersion,
        collectionEnabled,
        preferences.selectedBackend(),
        preferences.localOnlyMode(),
        preferences.hasCompletedOnboarding(),
        defaults_->boolean(AppPreferencesKeys::autoLearnVocabulary),
        customReplacementCount(),
        collectionEnabled ? loadCounts() : QMap<QString, qint64>(),
    };
}

QByteArray DiagnosticsStore::makeSnapshotJSON(const DiagnosticsSnapshot& snapshot) {
    return snapshot.toJson();
}

} // namespace velmora
