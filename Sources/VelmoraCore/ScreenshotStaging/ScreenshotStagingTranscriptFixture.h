#pragma once

#include <QString>

#include <optional>

namespace velmora {

// A sample library record for staged screenshots.
struct ScreenshotStagingTranscriptFixture {
    QString text;
    // The spoken form before clean-up.
    std::optional<QString> rawText;
    QString language;
    double durationSeconds = 0;
    // The persisted raw value of the backend that transcribed it.
    QString backend;
    std::optional<QString> modelName;
    std::optional<QString> modeName;
    bool isAIEnhanced = false;
    // Seconds from the moment of staging; negative values lie in the past.
    double createdAtOffset = 0;

    bool operator==(const ScreenshotStagingTranscriptFixture&) const = default;
};

} // namespace velmora
