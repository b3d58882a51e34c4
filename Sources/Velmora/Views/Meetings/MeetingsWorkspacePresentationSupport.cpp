/*
 * Turns a capture phase and two flags into the texts, badge and button of the live-capture card,
 * keeping no state between calls. The start flag matters only while idle and the stop flag only
 * while capturing; the two phases in between ignore both.
 */
#include "MeetingsWorkspacePresentationSupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora::MeetingsWorkspacePresentationSupport {
namespace {

// Each title spans two phases: start for idle and starting, stop for capturing and stopping. The
// button thus keeps its wording while it is disabled during a transition.
const QString startTitle = QStringLiteral("Start live capture");
const QString stopTitle = QStringLiteral("Stop live capture");

} // namespace

MeetingLiveCaptureControlPresentation liveCaptureControlPresentation(MeetingLiveCapturePhase phase,
                                                                     bool canStart, bool canStop) {
    // There is no default case, so compilers that check enum switches can warn when a phase is
    // added without a card.
    switch (phase) {
    case MeetingLiveCapturePhase::idle:
        // canStart drives three fields together. When false, the badge reads "Not startable yet"
        // in the warning tone and the button is disabled, while the detail text stays the same.
        return {
            .detail = QStringLiteral("Start with a 20-30 second test capture before a real "
                                     "meeting so ") +
                      AppBranding::displayName +
                      QStringLiteral(" can prove playback, meters, and a local transcript in "
                                     "under 2 minutes."),
            .badgeTitle =
                canStart ? QStringLiteral("Ready to start") : QStringLiteral("Not startable yet"),
            .badgeTone = canStart ? MeetingsWorkspaceTone::success : MeetingsWorkspaceTone::warning,
            .primaryActionTitle = startTitle,
            .primaryActionEnabled = canStart,
        };
    case MeetingLiveCapturePhase::starting:
        return {
            .detail = QStringLiteral(
                "Preparing the live capture session and reserving separate source assets."),
            .badgeTitle = QStringLiteral("Starting"),
            .badgeTone = MeetingsWorkspaceTone::processing,
            .primaryActionTitle = startTitle,
            .primaryActionEnabled = false,
        };
    case MeetingLiveCapturePhase::capturing:
        // The badge does not depend on canStop: with it false the card still reads "Capturing",
        // with a disabled stop button.
        return {
            .detail = QStringLiteral("Live capture is active. Stop when you want ") +
                      AppBranding::displayName +
                      QStringLiteral(" to hand the raw assets to the next transcription stage."),
            .badgeTitle = QStringLiteral("Capturing"),
            .badgeTone = MeetingsWorkspaceTone::processing,
            .primaryActionTitle = stopTitle,
            .primaryActionEnabled = canStop,
        };
    case MeetingLiveCapturePhase::stopping:
        return {
            .detail = QStringLiteral("Stopping capture and finalizing the raw source assets."),
            .badgeTitle = QStringLiteral("Stopping"),
            .badgeTone = MeetingsWorkspaceTone::processing,
            .primaryActionTitle = stopTitle,
            .primaryActionEnabled = false,
        };
    }
    // Each phase has returned by now. Q_UNREACHABLE() is a promise to the compiler, so the return
    // after it is no fallback to rely on for a value outside the enum.
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora::MeetingsWorkspacePresentationSupport
