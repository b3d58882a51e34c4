#pragma once

#include "VelmoraCore/Engines/Whisper/WhisperModel.h"
#include "VelmoraCore/Onboarding/OnboardingBackendPreference.h"

#include <QString>

#include <optional>

namespace velmora {

// The texts and the visible parts of onboarding's engine step, derived from
// what the step reads whenever it draws.
namespace OnboardingEngineRules {

// What the step depends on.
struct Inputs {
    OnboardingBackendPreference selection = OnboardingBackendPreference::automatic;
    bool cloudChoiceAvailable = false;
    bool hostedRouteOffered = false;
    bool isSignedIn = false;
    bool hasDownloadedModel = false;
    bool hasDownloadError = false;
    // The message is a download's failure or refusal (no network, an
    // answer such as 403, no room, a file that is no model).
    bool downloadFailed = false;
    bool platformRecognizerAvailable = false;
};

// Which parts of the step are shown.
struct Sections {
    // "Cloud dictation is optional" when no cloud route is offered.
    bool cloudNote = false;
    bool hostedCard = false;
    bool ownKeysLink = false;
    // The hosted caption, and "Signed in" under it.
    bool hostedDetails = false;
    bool signedInLabel = false;
    // The model card, the download error row and the setup note.
    bool modelCard = false;
    bool errorRow = false;
    // "Skip for now" in the error row: after a failed download, with no
    // engine to go on with, the user may finish without a model (whatever
    // the hub or the disk said, a retry may fail again). The setup note,
    // which says otherwise, goes meanwhile.
    bool skipOffered = false;
    bool setupNote = false;

    bool operator==(const Sections&) const = default;
};

Sections sections(const Inputs& inputs);

QString headerBody(bool platformRecognizerAvailable);
QString automaticCardLabel(bool platformRecognizerAvailable);
QString automaticCardSubtitle(bool hasDownloadedModel, bool platformRecognizerAvailable);
QString setupNote(bool platformRecognizerAvailable);
// The error row's text for a download that never reached the hub, in place
// of the network layer's words.
QString offlineDownloadMessage();

// The rating as a whole percentage, halves rounded away from zero.
int accuracyPercent(double accuracyRating);
// "<size> · <accuracy>% accuracy · Works offline after download".
QString modelDetail(const WhisperModel& model);
// "<display name> — <size>", an entry of the model menu.
QString menuEntry(const WhisperModel& model);
// "You can upgrade to <upgrade> later in Settings" unless the card shows
// the upgrade itself.
std::optional<QString> upgradeHint(const WhisperModel& shown, const WhisperModel& upgrade);

} // namespace OnboardingEngineRules
} // namespace velmora
