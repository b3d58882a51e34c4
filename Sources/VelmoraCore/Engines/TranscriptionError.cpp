/*
 * Represents each transcription failure as a case plus two payload slots, a number and a text, and
 * words that triple for the user. The static factories fill the slots their case uses and leave
 * the others at 0 or empty, so equality compares like with like. One function does the wording for
 * both outlets: the constructor passes its UTF-8 form to the base class, and message() computes it
 * again from the stored slots.
 */
#include "TranscriptionError.h"

#include <utility>

namespace velmora {

// The base is initialized before the members, so describe() reads the text parameter while it is
// still whole; only afterwards is it moved into text_. For the same reason describe() is static
// and takes arguments: number_ and text_ are not yet set.
TranscriptionError::TranscriptionError(Case errorCase, qint64 number, QString text)
    : CaseError(errorCase, describe(errorCase, number, text).toStdString())
    , number_(number)
    , text_(std::move(text)) {}

TranscriptionError TranscriptionError::apiError(int statusCode, const QString& message) {
    // The code widens to qint64 here and statusCode() narrows it back without loss, since it began
    // as an int.
    return {Case::apiError, statusCode, message};
}

TranscriptionError TranscriptionError::transcriptionFailed(const QString& message) {
    return {Case::transcriptionFailed, 0, message};
}

TranscriptionError TranscriptionError::audioFileTooLarge(qint64 megabytes) {
    return {Case::audioFileTooLarge, megabytes, {}};
}

TranscriptionError TranscriptionError::rateLimited(const QString& message) {
    return {Case::rateLimited, 0, message};
}

TranscriptionError TranscriptionError::missingAPIKey() {
    return {Case::missingAPIKey, 0, {}};
}

TranscriptionError TranscriptionError::invalidResponse() {
    return {Case::invalidResponse, 0, {}};
}

TranscriptionError TranscriptionError::modelNotFound() {
    return {Case::modelNotFound, 0, {}};
}

TranscriptionError TranscriptionError::parakeetModelNotDownloaded() {
    return {Case::parakeetModelNotDownloaded, 0, {}};
}

TranscriptionError TranscriptionError::notSignedIn() {
    return {Case::notSignedIn, 0, {}};
}

QString TranscriptionError::message() const {
    return describe(errorCase(), number_, text_);
}

QString TranscriptionError::describe(Case errorCase, qint64 number, const QString& text) {
    switch (errorCase) {
    case Case::apiError:
        // For example, 429 with the text "slow down" reads "API error (429): slow down".
        return QStringLiteral("API error (") + QString::number(number) + QStringLiteral("): ") +
               text;
    case Case::transcriptionFailed:
        return QStringLiteral("Transcription failed: ") + text;
    case Case::audioFileTooLarge:
        // The 25 is wording only; nothing here compares number with it.
        return QStringLiteral("Audio file too large (") + QString::number(number) +
               QStringLiteral("MB). Maximum is 25MB.");
    case Case::rateLimited:
        // No prefix is added, so an empty payload gives an empty description.
        return text;
    case Case::missingAPIKey:
        return QStringLiteral("API key not configured");
    case Case::invalidResponse:
        return QStringLiteral("Invalid response from server");
    case Case::modelNotFound:
        return QStringLiteral("Whisper model not found");
    case Case::parakeetModelNotDownloaded:
        return QStringLiteral("The Parakeet TorchScript model hasn't been downloaded yet");
    case Case::notSignedIn:
        return QStringLiteral("Sign in to use Dantrel Cloud.");
    }
    // Reached only by a value outside the enumerators, as the switch returns for each of them.
    return {};
}

} // namespace velmora
