#pragma once

#include <QString>

namespace velmora {

// One transcript's share of all the text of a meeting: its talk time.
struct SpeakerRatio {
    // The speaker or source name.
    QString label;
    // The transcript's characters over all transcripts' characters, 0 to 1,
    // unrounded.
    double ratio = 0.0;
    // User-perceived characters of the transcript's text.
    qint64 characterCount = 0;

    bool operator==(const SpeakerRatio&) const = default;
};

} // namespace velmora
