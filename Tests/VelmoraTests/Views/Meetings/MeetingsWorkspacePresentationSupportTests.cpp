/*
 * Checks the texts, tone and button of the live capture control as a table: a phase and two flags
 * go in, and the whole presentation is compared with the expected one. The start flag decides only
 * in idle and the stop flag only in capturing; the other two phases ignore both. A second test
 * ties each tone to its palette entry.
 */
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Meetings/MeetingsWorkspacePresentationSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {
namespace meetingsWorkspacePresentationSupportTests {

using MeetingsWorkspacePresentationSupport::liveCaptureControlPresentation;

// The wording is written out here instead of being read from the support code, so a changed text
// fails the test until it is changed in both places.
const QString idleDetail =
    QStringLiteral("Start with a 20-30 second test capture before a real meeting so Dantrel can "
                   "prove playback, meters, and a local transcript in under 2 minutes.");
const QString startingDetail =
    QStringLiteral("Preparing the live capture session and reserving separate source assets.");
const QString capturingDetail =
    QStringLiteral("Live capture is active. Stop when you want Dantrel to hand the raw assets to "
                   "the next transcription stage.");
const QString stoppingDetail =
    QStringLiteral("Stopping capture and finalizing the raw source assets.");
// Idle and starting carry the start title, capturing and stopping the stop title, also while the
// button is disabled.
const QString start = QStringLiteral("Start live capture");
const QString stop = QStringLiteral("Stop live capture");

TEST(MeetingsWorkspacePresentationSupportTests, TheControlForEachPhaseAndFlag) {
    using Tone = MeetingsWorkspaceTone;
    using Phase = MeetingLiveCapturePhase;
    const QString ready = QStringLiteral("Ready to start");
    const QString notStartable = QStringLiteral("Not startable yet");
    const QString starting = QStringLiteral("Starting");
    const QString capturing = QStringLiteral("Capturing");
    const QString stopping = QStringLiteral("Stopping");
    struct Case {
        Phase phase;
        bool canStart;
        bool canStop;
        MeetingLiveCaptureControlPresentation expected;
    };
    // In idle, canStart alone picks both tone and button: true gives success and enabled, while
    // {false, true} gives warning and disabled. In capturing, canStop changes only the button:
    // {true, false} keeps the processing tone but is disabled.
    const Case cases[] = {
        {Phase::idle, true, false, {idleDetail, ready, Tone::success, start, true}},
        {Phase::idle, true, true, {idleDetail, ready, Tone::success, start, true}},
        {Phase::idle, false, false, {idleDetail, notStartable, Tone::warning, start, false}},
        {Phase::idle, false, true, {idleDetail, notStartable, Tone::warning, start, false}},
        // Starting and stopping never enable the action, whatever the flags.
        {Phase::starting, false, false, {startingDetail, starting, Tone::processing, start, false}},
        {Phase::starting, true, true, {startingDetail, starting, Tone::processing, start, false}},
        {Phase::capturing, false, true, {capturingDetail, capturing, Tone::processing, stop, true}},
        {Phase::capturing, true, true, {capturingDetail, capturing, Tone::processing, stop, true}},
        {Phase::capturing,
         true,
         false,
         {capturingDetail, capturing, Tone::processing, stop, false}},
        {Phase::capturing,
         false,
         false,
         {capturingDetail, capturing, Tone::processing, stop, false}},
        {Phase::stopping, false, false, {stoppingDetail, stopping, Tone::processing, stop, false}},
        {Phase::stopping, true, true, {stoppingDetail, stopping, Tone::processing, stop, false}},
    };
    for (const Case& c : cases) {
        // std::to_string prints a bool as a number, so the second row reads canStart=1 canStop=1.
        SCOPED_TRACE(toRawValue(c.phase).toStdString() + " canStart=" + std::to_string(c.canStart) +
                     " canStop=" + std::to_string(c.canStop));
        EXPECT_EQ(liveCaptureControlPresentation(c.phase, c.canStart, c.canStop), c.expected);
    }
}

// The expected colours come from the palette functions, not from fixed values, so a new shade
// needs no change here, while a tone tied to a differently coloured entry fails.
TEST(MeetingsWorkspacePresentationSupportTests, EachToneHasItsPaletteColour) {
    EXPECT_EQ(color(MeetingsWorkspaceTone::accent), VLColor::accent());
    EXPECT_EQ(color(MeetingsWorkspaceTone::success), VLColor::success());
    EXPECT_EQ(color(MeetingsWorkspaceTone::warning), VLColor::warning());
    EXPECT_EQ(color(MeetingsWorkspaceTone::processing), VLColor::processingBlue());
    EXPECT_EQ(color(MeetingsWorkspaceTone::tertiary), VLColor::textTertiary());
}

} // namespace meetingsWorkspacePresentationSupportTests
} // namespace
} // namespace velmora
