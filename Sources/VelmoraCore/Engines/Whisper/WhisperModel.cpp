/*
 * Formats a model's size and language for display and converts a model to and from JSON. Both
 * directions share the key constants below, so what toJson writes fromJson finds under the same
 * names. Reading is all or nothing: the values are checked first, and a model is built only when
 * they all pass.
 */
#include "WhisperModel.h"

#include <QJsonValue>

#include <cmath>

namespace velmora {

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString displayNameKey = QStringLiteral("displayName");
const QString sizeBytesKey = QStringLiteral("sizeBytes");
const QString isEnglishOnlyKey = QStringLiteral("isEnglishOnly");
const QString speedRatingKey = QStringLiteral("speedRating");
const QString accuracyRatingKey = QStringLiteral("accuracyRating");
const QString downloadURLKey = QStringLiteral("downloadURL");

// JSON numbers are doubles; a size must be a whole number within range.
std::optional<qint64> wholeNumber(const QJsonValue& value) {
    // True for integers as well, so a size written by toJson passes. A missing key yields an
    // undefined value, which fails here like a wrong type.
    if (!value.isDouble()) {
        return std::nullopt;
    }
    const double number = value.toDouble();
    // Below 2^53 (about 9.007e15) a double holds whole numbers exactly, so within this limit the
    // cast neither rounds nor overflows. 75000000.5 is refused; negative whole numbers pass.
    if (!std::isfinite(number) || std::trunc(number) != number || std::abs(number) > 9.0e15) {
        return std::nullopt;
    }
    return static_cast<qint64>(number);
}

} // namespace

QString WhisperModel::sizeDescription() const {
    const double megabytes = static_cast<double>(sizeBytes) / 1'000'000.0;
    if (megabytes < 1000.0) {
        return QString::asprintf("%.0f MB", megabytes);
    }
    return QString::asprintf("%.1f GB", megabytes / 1000.0);
}

QString WhisperModel::languageLabel() const {
    return isEnglishOnly ? QStringLiteral("English") : QStringLiteral("Multilingual");
}

QJsonObject WhisperModel::toJson() const {
    return {
        {idKey, id},
        {nameKey, name},
        {displayNameKey, displayName},
        {sizeBytesKey, sizeBytes},
        {isEnglishOnlyKey, isEnglishOnly},
        {speedRatingKey, speedRating},
        {accuracyRatingKey, accuracyRating},
        {downloadURLKey, downloadURL.toString(QUrl::FullyEncoded)},
    };
}

std::optional<WhisperModel> WhisperModel::fromJson(const QJsonObject& object) {
    const auto size = wholeNumber(object.value(sizeBytesKey));
    const QJsonValue url = object.value(downloadURLKey);
    if (!object.value(idKey).isString() || !object.value(nameKey).isString() ||
        !object.value(displayNameKey).isString() || !size ||
        !object.value(isEnglishOnlyKey).isBool() || !object.value(speedRatingKey).isDouble() ||
        !object.value(accuracyRatingKey).isDouble() || !url.isString()) {
        // The ratings are checked for being numbers, not for lying between 0 and 1.
        return std::nullopt;
    }
    // Strict mode refuses malformed text that the default tolerant mode would try to repair.
    const QUrl downloadURL(url.toString(), QUrl::StrictMode);
    if (downloadURL.isEmpty() || !downloadURL.isValid()) {
        return std::nullopt;
    }
    return WhisperModel{
        .id = object.value(idKey).toString(),
        .name = object.value(nameKey).toString(),
        .displayName = object.value(displayNameKey).toString(),
        .sizeBytes = *size,
        .isEnglishOnly = object.value(isEnglishOnlyKey).toBool(),
        .speedRating = object.value(speedRatingKey).toDouble(),
        .accuracyRating = object.value(accuracyRatingKey).toDouble(),
        .downloadURL = downloadURL,
    };
}

} // namespace velmora
