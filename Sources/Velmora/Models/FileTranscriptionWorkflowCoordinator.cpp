/*
 * Runs one file job as a coroutine: it transcribes, publishes the raw text, then either returns
 * that text or passes it through rewrite, translation and formatting. Each step takes the text the
 * previous one produced. The stage callback receives nullopt once the text is final, just before
 * the outcome is returned.
 */
#include "FileTranscriptionWorkflowCoordinator.h"

#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRouter.h"

#include <stdexcept>

namespace velmora {

const QString FileTranscriptionWorkflowCoordinator::transcribingStage =
    QStringLiteral("Transcribing file…");
const QString FileTranscriptionWorkflowCoordinator::enhancingStage =
    QStringLiteral("Enhancing with AI…");
const QString FileTranscriptionWorkflowCoordinator::translatingStage =
    QStringLiteral("Translating…");

FileTranscriptionWorkflowCoordinator::FileTranscriptionWorkflowCoordinator(Operations operations)
    : operations_(std::move(operations)) {
    // Checks the member, because the parameter was moved from in the initializer list.
    const Operations& ops = operations_;
    // Lets execute call each operation without testing it. An empty std::function would otherwise
    // throw only when its step is reached, after the transcription has already run.
    if (!ops.transcribeFile || !ops.enhance || !ops.planTranslation || !ops.applyTranslation ||
        !ops.applyOutputFormat || !ops.onProcessingStage || !ops.onRawTranscription ||
        !ops.onEnhancingState) {
        throw std::invalid_argument("FileTranscriptionWorkflowCoordinator needs every operation");
    }
}

QCoro::Task<FileTranscriptionWorkflowCoordinator::Outcome>
FileTranscriptionWorkflowCoordinator::execute(Request request) const {
    // Copies, so the run does not depend on this object outliving it.
    const Operations ops = operations_;
    ops.onProcessingStage(transcribingStage);
    QCoro::Task<AudioFileTranscriptionOutput> transcribing =
        ops.transcribeFile(request.inputURL, request.language, request.backendDisplayName,
                           request.modelName, request.processingOptions);
    AudioFileTranscriptionOutput output = co_await std::move(transcribing);
    // Comes before routing, so the caller has the transcript even when a later step throws.
    ops.onRawTranscription(output.text);

    const TranscriptionModeRoute route = TranscriptionModeRouter::route(request.mode);
    if (route.kind != TranscriptionModeRoute::Kind::standard) {
        ops.onProcessingStage(std::nullopt);
        QString text = output.text;
        co_return Outcome{
            .text = std::move(text), .audioOutput = std::move(output), .isAIEnhanced = false};
    }

    // Copied, not moved: output is returned too and keeps the unprocessed transcript beside the
    // finished text.
    QString text = output.text;
    if (route.shouldEnhance) {
        ops.onProcessingStage(enhancingStage);
        ops.onEnhancingState(true);
        QCoro::Task<QString> enhancing = ops.enhance(text, request.mode);
        text = co_await std::move(enhancing);
        ops.onEnhancingState(false);
    }
    // Plans with the language reported by the transcription, not the one in the request.
    const TranslationStrategy strategy = ops.planTranslation(output.language, request.mode);
    if (strategy.kind == TranslationStrategy::Kind::ai) {
        ops.onProcessingStage(translatingStage);
    }
    // Awaited for every strategy; only the stage text depends on the kind being ai.
    QCoro::Task<QString> translating = ops.applyTranslation(text, strategy);
    text = co_await std::move(translating);
    // After a rewrite the outputFormat setting is not applied.
    if (!route.shouldEnhance) {
        text = ops.applyOutputFormat(text, request.outputFormat);
    }
    ops.onProcessingStage(std::nullopt);
    co_return Outcome{.text = std::move(text),
                      .audioOutput = std::move(output),
                      .isAIEnhanced = route.shouldEnhance};
}

} // namespace velmora
