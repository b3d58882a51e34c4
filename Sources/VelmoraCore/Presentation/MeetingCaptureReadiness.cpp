/*
 * Picks one readiness verdict for live meeting capture and fills in the matching state, headline
 * and detail. The constructor walks an if/else chain in which the first obstacle found decides
 * everything, so the order of the tests is part of the result. The permissions case words its
 * detail through joinedList, and the engine case repeats the engine's own texts.
 */
#include "MeetingCaptureReadiness.h"

#include "VelmoraCore/AppProfile/AppDistributionCapability.h"
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"

namespace velmora {

MeetingCaptureReadiness::MeetingCaptureReadiness(const MeetingPermissionSummary& permissionSummary,
                                                 bool liveCaptureSupported,
                                                 AppDistributionChannel channel,
                                                 const DictationEngineReadiness& engine) {
    // Read up front, but consulted only after the channel and support tests: a build that can't
    // capture live never asks for permissions.
    const QStringList missing = permissionSummary.missingLiveCapturePermissions();
    if (!supports(channel, AppDistributionCapability::systemAudioCapture)) {
        state = State::fileImportReady();
        headline = QStringLiteral("Import meetings today");
        detail = QStringLiteral("Imported meeting recordings work in this App Store build. Live "
                                "system-audio capture is not included here.");
    } else if (!liveCaptureSupported) {
        state = State::fileImportReady();
        headline = QStringLiteral("Import meetings today");
        detail = QStringLiteral("Imported meetings work today. Live meetings, which keep your "
                                "microphone and app/system audio as separate sources, are not "
                                "part of this build.");
    } else if (!missing.isEmpty()) {
        state = State::liveCaptureNeedsPermissions(missing);
        headline = QStringLiteral("Prepare live capture");
        detail = QStringLiteral("Allow ") + joinedList(missing) +
                 QStringLiteral(" when you are ready to use live capture on this supported "
                                "computer. Dantrel keeps your microphone and Remote/System audio "
                                "separate so the meeting workflow stays easier to trust and "
                                "recover.");
        needsAttention = true;
    } else if (!engine.canTranscribe()) {
        state = State::engineSetupRequired();
        headline = engine.headline();
        detail = engine.detail();
        needsAttention = true;
        // The parameter hides the member of the same name, hence this->. In the other branches the
        // member stays empty.
        this->engine = engine;
    } else {
        state = State::liveCapturePrepared();
        headline = QStringLiteral("Live capture is ready");
        detail = AudioSourcePresentationSupport::meetingCaptureReadyDetail();
    }
}

QString MeetingCaptureReadiness::joinedList(const QStringList& names) {
    switch (names.size()) {
    case 0:
        return QStringLiteral("meeting permissions");
    case 1:
        return names.first();
    case 2:
        return names.first() + QStringLiteral(" and ") + names.last();
    default:
        // Three or more names: the last is split off and the rest joined by commas, so A, B, C
        // becomes "A, B" followed by ", and C".
        return names.first(names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(", and ") +
               names.last();
    }
}

} // namespace velmora
