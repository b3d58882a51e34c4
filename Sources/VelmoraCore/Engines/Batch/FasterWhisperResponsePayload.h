#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace velmora {

// The JSON object the batch runtime's helper script prints on success.
// Members other than these are ignored.
struct FasterWhisperResponsePayload {
    struct SegmentPayload {
        double start = 0.0; // seconds
        double end = 0.0;   // seconds
        QString text;

        bool operator==(const SegmentPayload&) const = default;
    };

    QString text;
    // Absent or null when the script reports no language.
    std::optional<QString> language;
    // Length of the audio in seconds.
    double duration = 0.0;
    // Required, possibly empty.
    QList<SegmentPayload> segments;

    // The payload that data holds as a whole: exactly one JSON object, with
    // nothing but white space around it. Throws JsonReadError otherwise.
    static FasterWhisperResponsePayload decode(const QByteArray& data);

    bool operator==(const FasterWhisperResponsePayload&) const = default;
};

} // namespace velmora
