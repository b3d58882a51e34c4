#pragma once

#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QtGlobal>

#include <optional>

namespace velmora {

// One ggml Whisper model the application offers for on-device transcription.
struct WhisperModel {
    // Catalogue identifier, the file name without extension ("ggml-small").
    QString id{};
    // File name on the model hub and in the local models folder.
    QString name{};
    QString displayName{};
    // Nominal file size in bytes, a whole number of decimal megabytes.
    qint64 sizeBytes = 0;
    bool isEnglishOnly = false;
    // 0 to 1, higher is faster.
    double speedRating = 0.0;
    // 0 to 1, higher is more accurate.
    double accuracyRating = 0.0;
    QUrl downloadURL{};

    bool operator==(const WhisperModel&) const = default;

    // "75 MB" below 1000 decimal megabytes, "1.5 GB" from there up.
    QString sizeDescription() const;
    // "English" or "Multilingual".
    QString languageLabel() const;

    // {"id", "name", "displayName", "sizeBytes", "isEnglishOnly",
    // "speedRating", "accuracyRating", "downloadURL"}, the URL as its absolute
    // text.
    QJsonObject toJson() const;
    // Every key is required with its type; the URL must parse and not be empty.
    static std::optional<WhisperModel> fromJson(const QJsonObject& object);
};

} // namespace velmora
