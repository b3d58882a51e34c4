#pragma once

#include <QString>

#include <optional>

namespace velmora {

// One speaker's turn in the sample meeting's transcript.
struct ScreenshotStagingMeetingTranscriptTurnFixture {
    QString speakerName;
    QString text;
    // The spoken form before clean-up.
    std::optional<QString> rawText;

    bool operator==(const ScreenshotStagingMeetingTranscriptTurnFixture&) const = default;
};

} // namespace velmora
