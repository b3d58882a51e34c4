#pragma once

#include "VelmoraCore/AppProfile/AppDistributionChannel.h"

#include <QString>

#include <optional>

// The meetings workspace's fixed texts and the few that follow the build's
// channel and whether this computer supports live capture.
namespace velmora::MeetingWorkspaceCopy {

inline const QString heroDetail = QStringLiteral(
    "Transcribe and organize meeting recordings, summaries, and action items in one workspace.");
inline const QString helperDetail =
    QStringLiteral("Use Meetings for calls. Use Library for one-off audio or video transcripts.");
inline const QString emptyStateDetail =
    QStringLiteral("Import a call recording to get started, or use live capture when you need "
                   "separate microphone and Remote/System audio.");
inline const QString importedCapabilityDetail =
    QStringLiteral("Use this for meetings, not one-off dictation files. Import a call recording "
                   "and keep transcript, summary, and action items together.");

// "Import ready" without system audio in the channel; else whether live
// capture works on this computer.
QString availabilityTitle(bool isLiveCaptureSupportedOnCurrentMac, AppDistributionChannel channel);
// "Live capture ready" or "Import anytime".
QString preparationBadgeTitle(bool isLiveCaptureReady);
// None when the channel has no system audio: the live-capture capability is
// then not shown at all.
std::optional<QString> liveCaptureCapabilityDetail(bool isSupportedOnCurrentMac,
                                                   AppDistributionChannel channel);

} // namespace velmora::MeetingWorkspaceCopy
