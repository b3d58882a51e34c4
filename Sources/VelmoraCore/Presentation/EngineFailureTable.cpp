/*
 * Turns the error text of the Whisper and Parakeet engines into a sentence for the user, usually
 * with a settings place to open. The error types are asked for their own text with a marker in
 * place of the path or detail, and those samples become the patterns of a table built once.
 * failure runs a description through the rows in order, and the first match hands its payload to
 * that row's function. whisperModelNotLoaded also serves callers that already know the model.
 */
#include "EngineFailureTable.h"

#include "Kestrune/ASR/Parakeet/AsrModelsError.h"
#include "Kestrune/ML/MLModel.h"
#include "Kestrune/Shared/Errors/ASRError.h"
#include "VelmoraCore/Engines/Whisper/WhisperError.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Presentation/FailureTextPattern.h"

#include <QFileInfo>

#include <vector>

namespace velmora::EngineFailureTable {

namespace {

using Failure = RecordingFailure (*)(const QString& payload);

// One known error: the frame its description has, and the function that makes the failure from the
// value found inside that frame.
struct Row {
    FailureTextPattern description;
    Failure failure;
};

RecordingRecoveryAction openDictationSettings() {
    return {QStringLiteral("Open Dictation Settings"), SettingsWindowTab::voiceSetup, std::nullopt,
            std::nullopt};
}

// Where the Parakeet model is downloaded (again).
RecordingRecoveryAction openSpeechEngine() {
    return {QStringLiteral("Open Speech Engine"), SettingsWindowTab::voiceSetup,
            SettingsWindowSectionTarget::speechEngine, std::nullopt};
}

// The catalogue's model of a file (Small for …/ggml-small.bin); none for a
// file the catalogue does not list.
std::optional<WhisperModel> catalogueModel(const QString& path) {
    // Only the file name counts, so a model is found whatever folder it lies in. The comparison is
    // exact, including case and extension.
    const QString fileName = QFileInfo(path).fileName();
    for (const WhisperModel& model : WhisperModelCatalog::allModels()) {
        if (model.name == fileName) {
            return model;
        }
    }
    return std::nullopt;
}

// Dictation Settings at the model's row of the local models.
RecordingRecoveryAction openModelRow(const WhisperModel& model) {
    // Starts from the general action and narrows it to one row, so the title and the tab stay the
    // same in both.
    RecordingRecoveryAction action = openDictationSettings();
    action.sectionTarget = SettingsWindowSectionTarget::localModels;
    action.modelId = model.id;
    return action;
}

QString notLoadedSentence(const QString& modelName) {
    return QStringLiteral("The ") + modelName + QStringLiteral(" model could not be loaded.");
}

// The payload is the path from the error text. A file outside the catalogue has no row to lead to,
// so it gets the general name and the general action.
RecordingFailure whisperFileNotLoaded(const QString& path) {
    if (const std::optional<WhisperModel> model = catalogueModel(path)) {
        return whisperModelNotLoaded(*model);
    }
    return RecordingFailure::generic(notLoadedSentence(QStringLiteral("Whisper")),
                                     openDictationSettings());
}

// The payload is not needed here; the parameter is there because the table's functions share one
// signature.
RecordingFailure whisperModelNotOffered(const QString&) {
    return RecordingFailure::generic(
        QStringLiteral("The selected Whisper model is not available. Choose another one in "
                       "Dictation Settings."),
        openDictationSettings());
}

RecordingFailure whisperTimedOut(const QString&) {
    return RecordingFailure::generic(
        QStringLiteral("Transcription took too long and was stopped. Try a shorter recording or "
                       "a faster model."),
        openDictationSettings());
}

RecordingFailure whisperDecodeFailed(const QString&) {
    return RecordingFailure::generic(
        QStringLiteral(
            "whisper.cpp could not transcribe this recording. Try again, or choose another model."),
        openDictationSettings());
}

RecordingFailure whisperModelUnloaded(const QString&) {
    // No action goes with this one, since the sentence asks for nothing but another try.
    return RecordingFailure::generic(
        QStringLiteral("The model was unloaded before transcription finished. Try again."),
        std::nullopt);
}

RecordingFailure parakeetModelNotLoaded(const QString&) {
    return RecordingFailure::generic(QStringLiteral("The Parakeet model could not be loaded."),
                                     openSpeechEngine());
}

RecordingFailure parakeetModelNotDownloaded(const QString&) {
    return RecordingFailure::generic(
        QStringLiteral("The Parakeet model could not be downloaded. Check your network "
                       "connection and try again."),
        openSpeechEngine());
}

QString whisperText(WhisperError::Case errorCase) {
    return WhisperError::describe(errorCase, FailureTextPattern::payloadMarker);
}

QString packageText(const std::exception& error) {
    // The text is copied into the QString, so the table can pass temporary errors.
    return QString::fromUtf8(error.what());
}

const std::vector<Row>& rows() {
    using Whisper = WhisperError::Case;
    using kestrune::ASRError;
    using kestrune::AsrModelsError;
    const std::string marker = FailureTextPattern::payloadMarker.toStdString();
    // The opening quote belongs to the frame. Without it, "The model " would match any sentence
    // that starts so, such as "The model was unloaded before transcription finished."
    const QString quotedMarker = u'"' + FailureTextPattern::payloadMarker;
    // Where a text holds the marker twice, as modelNotFound may, the pattern runs from the first
    // to the last and takes the words between as payload. Samples that end in the marker have an
    // empty suffix and match by their beginning alone. As the first match wins, a new row with a
    // broad frame belongs after the narrower ones.
    static const std::vector<Row> all{
        {FailureTextPattern(whisperText(Whisper::modelLoadFailed)), whisperFileNotLoaded},
        {FailureTextPattern(whisperText(Whisper::modelNotFound)), whisperModelNotOffered},
        {FailureTextPattern(whisperText(Whisper::aborted)), whisperTimedOut},
        {FailureTextPattern(whisperText(Whisper::transcriptionFailed)), whisperDecodeFailed},
        {FailureTextPattern(whisperText(Whisper::contextReleased)), whisperModelUnloaded},
        {FailureTextPattern(packageText(AsrModelsError::loadingFailed(marker))),
         parakeetModelNotLoaded},
        {FailureTextPattern(packageText(AsrModelsError::modelCompilationFailed(marker))),
         parakeetModelNotLoaded},
        {FailureTextPattern(packageText(AsrModelsError::modelNotFound(marker, marker))),
         parakeetModelNotLoaded},
        {FailureTextPattern(packageText(ASRError(ASRError::Case::modelLoadFailed))),
         parakeetModelNotLoaded},
        {FailureTextPattern(packageText(ASRError(ASRError::Case::modelCompilationFailed))),
         parakeetModelNotLoaded},
        // The model layer's own words for a model folder it cannot use.
        {FailureTextPattern(QStringLiteral("The model folder ") + quotedMarker),
         parakeetModelNotLoaded},
        {FailureTextPattern(QStringLiteral("The model ") + quotedMarker), parakeetModelNotLoaded},
        {FailureTextPattern(QStringLiteral("The ") +
                            QString::fromUtf8(kestrune::ml::MLModel::descriptionFileName) +
                            QStringLiteral(" of the model folder ") + quotedMarker),
         parakeetModelNotLoaded},
        {FailureTextPattern(packageText(AsrModelsError::downloadFailed(marker))),
         parakeetModelNotDownloaded},
    };
    return all;
}

} // namespace

std::optional<RecordingFailure> failure(const QString& description) {
    for (const Row& row : rows()) {
        if (const std::optional<QString> payload = row.description.payload(description)) {
            // The whole description is kept, not just the payload, because FailedRecordMessage
            // stores this detail and later reads it back through the same table.
            return row.failure(*payload).withTechnicalDetail(description);
        }
    }
    return std::nullopt;
}

// Sets no technical detail itself; when the call comes through the table, failure adds it.
RecordingFailure whisperModelNotLoaded(const WhisperModel& model) {
    return RecordingFailure::generic(notLoadedSentence(model.displayName), openModelRow(model));
}

} // namespace velmora::EngineFailureTable
