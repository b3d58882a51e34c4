#pragma once

#include "VelmoraCore/FileTranscription/HistoryRetranscriptionBackend.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// One engine-and-model choice for transcribing a library item again.
struct HistoryRetranscriptionTarget {
    HistoryRetranscriptionBackend backend = HistoryRetranscriptionBackend::local;
    // The local model's catalogue identifier or the cloud model's name;
    // absent for the platform recognizer.
    std::optional<QString> modelIdentifier{};
    // As shown and as stored in the new record: the local model's display
    // name or the cloud model's name; absent for the platform recognizer.
    std::optional<QString> modelName{};
    // The record was produced by this backend and model.
    bool isSameAsRecord = false;
    // The local model that is active now.
    bool isActiveModel = false;

    bool operator==(const HistoryRetranscriptionTarget&) const = default;

    // The raw backend, "::", then the model identifier, else the model name,
    // else "default": "appleSpeech::default", "openAI::whisper-1".
    QString id() const;
    // "Whisper • Base · current · same as original": the backend's display
    // name, " • " and the model name when not empty, then the marks.
    QString displayName() const;

    // {"backend", "modelIdentifier" and "modelName" (left out when absent),
    // "isSameAsRecord", "isActiveModel"}.
    QJsonObject toJson() const;
    // "backend" (a known raw value) and both Booleans are required; the model
    // keys may be missing or null. Anything else makes the read fail.
    static std::optional<HistoryRetranscriptionTarget> fromJson(const QJsonObject& object);
};

// Over all five fields.
size_t qHash(const HistoryRetranscriptionTarget& target, size_t seed = 0);

} // namespace velmora
