/*
 * Builds each conversion error with its payload and user-facing text. The factories fill the
 * unused payload with 0 or an empty string, which equality also compares, and describe serves both
 * the constructor and message().
 */
#include "AudioConversionError.h"

#include <utility>

namespace velmora {

// The base is initialised before the members, so describe still sees text before it is moved into
// text_.
AudioConversionError::AudioConversionError(Case errorCase, qint64 minutes, QString text)
    : CaseError(errorCase, describe(errorCase, minutes, text).toStdString())
    , minutes_(minutes)
    , text_(std::move(text)) {}

AudioConversionError AudioConversionError::fileTooLong(qint64 minutes) {
    return {Case::fileTooLong, minutes, {}};
}

AudioConversionError AudioConversionError::conversionFailed(const QString& text) {
    return {Case::conversionFailed, 0, text};
}

AudioConversionError AudioConversionError::noAudioTrack() {
    return {Case::noAudioTrack, 0, {}};
}

AudioConversionError AudioConversionError::fileTooShort() {
    return {Case::fileTooShort, 0, {}};
}

QString AudioConversionError::message() const {
    return describe(errorCase(), minutes_, text_);
}

QString AudioConversionError::describe(Case errorCase, qint64 minutes, const QString& text) {
    switch (errorCase) {
    case Case::fileTooLong:
        return QStringLiteral("Audio file is too long (%1 min). Maximum is 120 minutes.")
            .arg(minutes);
    case Case::conversionFailed:
        return QStringLiteral("Audio conversion failed: ") + text;
    case Case::noAudioTrack:
        return QStringLiteral("No audio track found in the file");
    case Case::fileTooShort:
        return QStringLiteral("Audio file is too short for transcription");
    }
    // A case added to the enum needs a return above; running past the switch is undefined in
    // release builds.
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
