/*
 * Decides which parts of the engine step appear and what its texts say, as functions that keep no
 * state and touch no widgets. sections() turns one Inputs value into a complete Sections value,
 * and the text functions choose their wording from the availability flags or the models passed in.
 * The same input gives the same answer, so they can be called again on each redraw.
 */
#include "OnboardingEngineRules.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

#include <cmath>

namespace velmora::OnboardingEngineRules {

Sections sections(const Inputs& inputs) {
    const bool automatic = inputs.selection == OnboardingBackendPreference::automatic;
    const bool hosted = inputs.selection == OnboardingBackendPreference::hostedCloud;
    // All four conditions must hold. Automatic with a failed download, no model and no platform
    // recognizer gives true, which turns setupNote off below; once a model is there, both are
    // false.
    const bool skipOffered = automatic && inputs.downloadFailed && !inputs.hasDownloadedModel &&
                             !inputs.platformRecognizerAvailable;
    // automatic and hosted cannot both be true, so the hosted details never appear together with
    // the model card, and a selection that is neither hides both groups. hostedCard and
    // ownKeysLink ignore the selection, since they present the choices themselves. skipOffered
    // does not look at hasDownloadError, so a caller setting downloadFailed must set that as well
    // for the row holding the offer to appear.
    return {
        .cloudNote = !inputs.cloudChoiceAvailable && !inputs.hostedRouteOffered,
        .hostedCard = inputs.hostedRouteOffered,
        .ownKeysLink = inputs.cloudChoiceAvailable,
        .hostedDetails = hosted,
        .signedInLabel = hosted && inputs.isSignedIn,
        .modelCard = automatic,
        .errorRow = automatic && inputs.hasDownloadError,
        .skipOffered = skipOffered,
        .setupNote = automatic && !inputs.hasDownloadedModel && !skipOffered,
    };
}

QString offlineDownloadMessage() {
    return QStringLiteral("Downloading a Whisper model needs a network connection. Connect to the "
                          "internet and retry, or skip for now and download a model later in "
                          "Setup.");
}

QString headerBody(bool platformRecognizerAvailable) {
    if (platformRecognizerAvailable) {
        return AppBranding::displayName +
               QStringLiteral(" can start with the platform recognizer now. Install a local "
                              "Whisper model "
                              "whenever you want higher-quality offline transcription.");
    }
    return QStringLiteral("Download one small Whisper model now so your first dictation works on "
                          "this computer without sending audio to a provider.");
}

QString automaticCardLabel(bool platformRecognizerAvailable) {
    return platformRecognizerAvailable ? QStringLiteral("Automatic on this computer")
                                       : QStringLiteral("Whisper on this computer");
}

QString automaticCardSubtitle(bool hasDownloadedModel, bool platformRecognizerAvailable) {
    // Checked first, so a downloaded model decides the text even when the platform recognizer is
    // available too.
    if (hasDownloadedModel) {
        return QStringLiteral("Whisper model ready");
    }
    if (platformRecognizerAvailable) {
        return QStringLiteral("Platform recognizer ready; Whisper model optional");
    }
    return QStringLiteral("Install a local model before first dictation");
}

QString setupNote(bool platformRecognizerAvailable) {
    if (platformRecognizerAvailable) {
        return QStringLiteral("The platform recognizer can handle first dictation now. A Whisper "
                              "model "
                              "remains available here for offline quality.");
    }
    return QStringLiteral("Setup won’t finish until at least one Whisper model is installed.");
}

int accuracyPercent(double accuracyRating) {
    // std::lround rounds halves away from zero.
    return static_cast<int>(std::lround(accuracyRating * 100.0));
}

QString modelDetail(const WhisperModel& model) {
    return model.sizeDescription() + QStringLiteral(" · ") +
           QString::number(accuracyPercent(model.accuracyRating)) +
           QStringLiteral("% accuracy · Works offline after download");
}

QString menuEntry(const WhisperModel& model) {
    return model.displayName + QStringLiteral(" — ") + model.sizeDescription();
}

std::optional<QString> upgradeHint(const WhisperModel& shown, const WhisperModel& upgrade) {
    // Models are matched by id, not by display name. Returning nothing, instead of an empty
    // string, lets the card hide the whole line.
    if (shown.id == upgrade.id) {
        return std::nullopt;
    }
    return QStringLiteral("You can upgrade to ") + upgrade.displayName +
           QStringLiteral(" later in Settings");
}

} // namespace velmora::OnboardingEngineRules
