/*
 * Builds the validation errors through named factories and takes the text for both what() and
 * message() from one switch, so the two agree.
 */
#include "TranscriptionAudioValidationError.h"

namespace velmora {

TranscriptionAudioValidationError::TranscriptionAudioValidationError(Case errorCase,
                                                                     double minimumDuration)
    : CaseError(errorCase, describe(errorCase).toStdString()), minimumDuration_(minimumDuration) {}

TranscriptionAudioValidationError
TranscriptionAudioValidationError::tooShort(double minimumDuration) {
    return {Case::tooShort, minimumDuration};
}

TranscriptionAudioValidationError TranscriptionAudioValidationError::noFrames() {
    // A fixed 0 keeps noFrames errors equal to each other, since operator== compares the durations
    // as well.
    return {Case::noFrames, 0.0};
}

QString TranscriptionAudioValidationError::message() const {
    return describe(errorCase());
}

QString TranscriptionAudioValidationError::describe(Case errorCase) {
    switch (errorCase) {
    case Case::tooShort:
        return QStringLiteral("Audio too short \u2014 try holding the button longer");
    case Case::noFrames:
        return QStringLiteral("No audio was captured. Check microphone access or your input "
                              "device, then try again.");
    }
    // Reached only by a value outside the enumeration, which gets a null text.
    return {};
}

} // namespace velmora
