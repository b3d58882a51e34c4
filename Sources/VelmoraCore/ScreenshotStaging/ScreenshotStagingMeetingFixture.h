#pragma once

#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingMeetingActionItemFixture.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingMeetingTranscriptTurnFixture.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace velmora {

// The sample meeting for staged screenshots.
struct ScreenshotStagingMeetingFixture {
    QString title;
    double durationSeconds = 0;
    // Seconds from the moment of staging; negative values lie in the past.
    double createdAtOffset = 0;
    QStringList participantNames;
    QStringList topics;
    QString summaryText;
    QStringList decisions;
    QList<ScreenshotStagingMeetingActionItemFixture> actionItems;
    QList<ScreenshotStagingMeetingTranscriptTurnFixture> transcriptTurns;

    bool operator==(const ScreenshotStagingMeetingFixture&) const = default;
};

} // namespace velmora
