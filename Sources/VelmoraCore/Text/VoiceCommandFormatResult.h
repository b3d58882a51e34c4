#pragma once

#include <QString>

namespace velmora {

// A transcript with its spoken commands applied.
struct VoiceCommandFormatResult {
    QString text;
    // A trailing "press enter" or "hit enter" was found and removed: the
    // text is to be submitted (Return pressed) after it is inserted.
    bool submitAfterInsertion = false;

    bool operator==(const VoiceCommandFormatResult&) const = default;
};

} // namespace velmora
