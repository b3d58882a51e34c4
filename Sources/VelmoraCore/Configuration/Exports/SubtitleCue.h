#pragma once

#include <QString>

namespace velmora {

// One timed piece of subtitle text, in seconds.
struct SubtitleCue {
    double start = 0.0;
    double end = 0.0;
    QString text;

    // A cue showing text without its lines that are empty or hold only white
    // space: in SubRip and WebVTT a blank line ends the cue, so a player would
    // drop (WebVTT) or misread (SubRip) whatever follows it.
    static SubtitleCue make(double start, double end, const QString& text);

    bool operator==(const SubtitleCue&) const = default;
};

} // namespace velmora
