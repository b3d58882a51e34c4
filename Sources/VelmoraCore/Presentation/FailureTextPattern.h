#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The shape of a text that some code writes around one varying value (a
// path, a name, a detail), taken from that code itself: it is asked for its
// text with payloadMarker in place of the value, and what stands before the
// first marker and after the last one is the fixed frame. A text read back
// (a stored failure message, an error's description) is then recognised by
// its frame, so the frame is never written out a second time.
class FailureTextPattern {
public:
    // A character no message holds.
    static inline const QString payloadMarker = QStringLiteral("\u0001");

    // `sample`: the text written with payloadMarker as the value; a sample
    // without a marker matches only itself.
    explicit FailureTextPattern(const QString& sample);

    // The value between the frame's two ends; none when `text` does not have
    // this frame. A frame with no value (a fixed text) gives an empty value.
    std::optional<QString> payload(const QString& text) const;

private:
    QString prefix_;
    QString suffix_;
    bool hasPayload_ = false;
};

} // namespace velmora
