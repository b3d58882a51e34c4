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
    // drop (WebVTT) or misread (SubRip) whatever follows it. Lines end at CR,
    // LF or CR LF and are joined with LF, whatever else the text holds (a
    // lone surrogate included).
    static SubtitleCue make(double start, double end, const QString& text);

    // The text as WebVTT cue text: "&", "<" and ">" written as "&amp;",
    // "&lt;" and "&gt;", so a reader shows them and never takes a line
    // holding "-->" for the timing of a new cue.
    QString webVTTText() const;
    // The text as SubRip cue text. SubRip has no escapes, and a reader takes
    // a line holding "-->" for the timing line of a new cue; a word joiner
    // (U+2060, invisible) between "--" and ">" keeps such a line text, and
    // one after a "<" that would open a markup tag ("<b>", "</i>") keeps the
    // tag text. A line of digits alone stays as it is: readers take one for a
    // cue number only right before a timing line. Any other text is unchanged.
    QString subRipText() const;

    bool operator==(const SubtitleCue&) const = default;
};

} // namespace velmora
