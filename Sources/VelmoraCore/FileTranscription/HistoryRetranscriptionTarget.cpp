/*
 * Gives an engine-and-model choice its identity text, menu label, JSON form and hash. The identity
 * and the JSON use the backend's raw value, while the label uses its display name, so wording can
 * change without touching encoded data. Reading is strict and yields either a complete target or
 * none. Absent and empty model texts are kept apart in JSON and in the hash, as the comparison
 * does.
 */
#include "HistoryRetranscriptionTarget.h"

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"

#include <QHashFunctions>
#include <QJsonValue>

namespace velmora {

namespace {

// Shared by writing and reading. After renaming a required key, JSON written earlier no longer
// reads; after renaming a model key, it reads but silently loses that model text.
const QString backendKey = QStringLiteral("backend");
const QString modelIdentifierKey = QStringLiteral("modelIdentifier");
const QString modelNameKey = QStringLiteral("modelName");
const QString isSameAsRecordKey = QStringLiteral("isSameAsRecord");
const QString isActiveModelKey = QStringLiteral("isActiveModel");

// Missing or null is none; another type fails the read.
bool readOptionalString(const QJsonObject& object, const QString& key,
                        std::optional<QString>& value) {
    const QJsonValue member = object.value(key);
    if (member.isUndefined() || member.isNull()) {
        value.reset();
        return true;
    }
    if (!member.isString()) {
        return false;
    }
    value = member.toString();
    return true;
}

} // namespace

QString HistoryRetranscriptionTarget::id() const {
    // A present identifier wins even when it is empty, which gives "local::". The two marks take
    // no part, so targets that differ only in them share one id.
    const QString model = modelIdentifier.value_or(modelName.value_or(QStringLiteral("default")));
    return toRawValue(backend) + QStringLiteral("::") + model;
}

// The free function has to be called as velmora::displayName, because this member hides it.
QString HistoryRetranscriptionTarget::displayName() const {
    // The family's name is what records keep; the menu shows it as Linux reads.
    QString label = displayedStoredBackend(velmora::displayName(backend));
    if (modelName && !modelName->isEmpty()) {
        label += QStringLiteral(" \u2022 ") + *modelName;
    }
    if (isActiveModel) {
        label += QStringLiteral(" \u00B7 current");
    }
    if (isSameAsRecord) {
        label += QStringLiteral(" \u00B7 same as original");
    }
    return label;
}

QJsonObject HistoryRetranscriptionTarget::toJson() const {
    QJsonObject object{
        {backendKey, toRawValue(backend)},
        {isSameAsRecordKey, isSameAsRecord},
        {isActiveModelKey, isActiveModel},
    };
    // An empty but present text is still written, so reading it back gives a target equal to this
    // one.
    if (modelIdentifier) {
        object.insert(modelIdentifierKey, *modelIdentifier);
    }
    if (modelName) {
        object.insert(modelNameKey, *modelName);
    }
    return object;
}

std::optional<HistoryRetranscriptionTarget>
HistoryRetranscriptionTarget::fromJson(const QJsonObject& object) {
    const QJsonValue backendValue = object.value(backendKey);
    const QJsonValue sameValue = object.value(isSameAsRecordKey);
    const QJsonValue activeValue = object.value(isActiveModelKey);
    // No conversion takes place: a missing key, a 1 or the text "true" in place of a Boolean fails
    // the read.
    if (!backendValue.isString() || !sameValue.isBool() || !activeValue.isBool()) {
        return std::nullopt;
    }
    const auto decodedBackend = historyRetranscriptionBackendFromRawValue(backendValue.toString());
    if (!decodedBackend) {
        return std::nullopt;
    }
    HistoryRetranscriptionTarget target;
    target.backend = *decodedBackend;
    target.isSameAsRecord = sameValue.toBool();
    target.isActiveModel = activeValue.toBool();
    // A failure here can come after some fields are set; the partly filled target is dropped.
    if (!readOptionalString(object, modelIdentifierKey, target.modelIdentifier) ||
        !readOptionalString(object, modelNameKey, target.modelName)) {
        return std::nullopt;
    }
    return target;
}

// has_value() is hashed beside each text because value_or turns an absent text into an empty one,
// and the comparison tells those two apart. Any field hashed here must also be compared by
// operator==, or equal targets could get different hashes.
size_t qHash(const HistoryRetranscriptionTarget& target, size_t seed) {
    return qHashMulti(seed, int(target.backend), target.modelIdentifier.value_or(QString()),
                      target.modelIdentifier.has_value(), target.modelName.value_or(QString()),
                      target.modelName.has_value(), target.isSameAsRecord, target.isActiveModel);
}

} // namespace velmora
