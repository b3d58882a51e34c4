#pragma once

#include "VelmoraCore/Engines/TranscriptionSegment.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The reply of an OpenAI-style transcription endpoint with the audio's
// length and its timed segments; other members are ignored.
struct OpenAICompatibleTranscriptionResponse {
    // start, end (seconds) and text, all required.
    using Segment = TranscriptionSegment;

    QString text;
    std::optional<QString> language;
    // Seconds of audio, as the provider measured them.
    std::optional<double> duration;
    std::optional<QList<Segment>> segments;

    // Throws JsonReadError for a body that is no JSON object, lacks a "text"
    // string, holds a member of another type, or a segment without its start,
    // end or text.
    static OpenAICompatibleTranscriptionResponse fromJson(const QByteArray& body);

    bool operator==(const OpenAICompatibleTranscriptionResponse&) const = default;
};

} // namespace velmora
