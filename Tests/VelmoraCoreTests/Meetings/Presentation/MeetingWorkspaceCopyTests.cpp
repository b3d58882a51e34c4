/*
 * Pins the wording of the meeting workspace and the two inputs that change it: whether live
 * capture is supported and which channel the app is distributed through. Both inputs are passed in
 * as arguments, so every combination is checked whatever build runs the tests.
 */
#include "VelmoraCore/Meetings/Presentation/MeetingWorkspaceCopy.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace MeetingWorkspaceCopy;

TEST(MeetingWorkspaceCopyTests, FixedTexts) {
    EXPECT_EQ(heroDetail, QStringLiteral("Transcribe and organize meeting recordings, summaries, "
                                         "and action items in one workspace."));
    EXPECT_EQ(helperDetail, QStringLiteral("Use Meetings for calls. Use Library for one-off audio "
                                           "or video transcripts."));
    EXPECT_EQ(emptyStateDetail,
              QStringLiteral("Import a call recording to get started, or use live capture when "
                             "you need separate microphone and Remote/System audio."));
    EXPECT_EQ(importedCapabilityDetail,
              QStringLiteral("Use this for meetings, not one-off dictation files. Import a call "
                             "recording and keep transcript, summary, and action items "
                             "together."));
    // The badge follows the flag alone and takes no channel, unlike the texts in the next test.
    EXPECT_EQ(preparationBadgeTitle(true), QStringLiteral("Live capture ready"));
    EXPECT_EQ(preparationBadgeTitle(false), QStringLiteral("Import anytime"));
}

TEST(MeetingWorkspaceCopyTests, TextsThatFollowTheChannelAndTheSystem) {
    const QString supportedDetail = QStringLiteral(
        "Capture live meetings with separate microphone and app/system audio. Start with a test "
        "capture and local transcript proof in under 2 minutes before trusting a real meeting.");
    const QString unsupportedDetail =
        QStringLiteral("Live capture of separate microphone and app/system audio sources is not "
                       "part of this build.");
    struct Case {
        AppDistributionChannel channel;
        bool supported;
        QString availability;
        // nullopt means there is no capability text to show, which is not the same as an empty
        // one.
        std::optional<QString> capability;
    };
    // On the direct channel the flag picks between two titles and two details. On appStore it
    // changes nothing: both rows expect "Import ready" and no detail, even with support reported
    // as true.
    const Case cases[] = {
        {AppDistributionChannel::direct, true, QStringLiteral("Live capture on this computer"),
         supportedDetail},
        {AppDistributionChannel::direct, false, QStringLiteral("Live capture not in this build"),
         unsupportedDetail},
        {AppDistributionChannel::appStore, true, QStringLiteral("Import ready"), std::nullopt},
        {AppDistributionChannel::appStore, false, QStringLiteral("Import ready"), std::nullopt},
    };
    for (const Case& c : cases) {
        // The suffix tells apart the two rows that share a channel.
        SCOPED_TRACE(toRawValue(c.channel).toStdString() + (c.supported ? " supported" : ""));
        EXPECT_EQ(availabilityTitle(c.supported, c.channel), c.availability);
        EXPECT_EQ(liveCaptureCapabilityDetail(c.supported, c.channel), c.capability);
    }
}

} // namespace
} // namespace velmora
