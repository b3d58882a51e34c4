#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// Deepgram's reply to a pre-recorded transcription, as far as the engine
// reads it. Every member is optional; other members are ignored.
struct DeepgramResponse {
    struct DeepgramAlternative {
        std::optional<QString> transcript;
        // Read but not passed on.
        std::optional<double> confidence;

        bool operator==(const DeepgramAlternative&) const = default;
    };

    struct DeepgramChannel {
        std::optional<QList<DeepgramAlternative>> alternatives;
        std::optional<QString> detectedLanguage;

        bool operator==(const DeepgramChannel&) const = default;
    };

    struct DeepgramResults {
        std::optional<QList<DeepgramChannel>> channels;

        bool operator==(const DeepgramResults&) const = default;
    };

    std::optional<DeepgramResults> results;

    // Throws JsonReadError for a body that is no JSON object or holds a
    // member of another type.
    static DeepgramResponse fromJson(const QByteArray& body);

    // The first channel, when the reply has one.
    std::optional<DeepgramChannel> firstChannel() const;
    // The transcript of the first channel's first alternative; empty when
    // any link of that chain is missing.
    QString firstTranscript() const;

    bool operator==(const DeepgramResponse&) const = default;
};

} // namespace velmora
