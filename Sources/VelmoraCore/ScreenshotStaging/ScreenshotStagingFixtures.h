#pragma once

#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingMeetingFixture.h"
#include "VelmoraCore/ScreenshotStaging/ScreenshotStagingTranscriptFixture.h"

#include <QList>

// The sample content of staged screenshots.
namespace velmora::ScreenshotStagingFixtures {

// Eight English transcripts, newest first, from two hours to twelve days
// old; the last is an AI clean-up with its spoken form.
QList<ScreenshotStagingTranscriptFixture> transcripts();
// A product-sync meeting from thirty hours ago.
ScreenshotStagingMeetingFixture meeting();

} // namespace velmora::ScreenshotStagingFixtures
