#include "FileTranscriptionWorkflowCoordinator.h"

#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRouter.h"

#include <stdexcept>
#include <utility>

namespace velmora {

namespace {

bool hasEveryOperation(const FileTranscriptionWorkflowCoordinator::Operations& operations) {
    return operations.transcribeFile && operations.enhance && operations.planTranslation &&
           operations.applyTranslation && operations.applyOutputFormat &&
           operations.onProcessingStage && operations.onRawTranscription &&
           operations.onEnhancingState;
}

} // namespace

FileTranscriptionWorkflowCoordinator::FileTranscriptionWorkflowCoordinator(Operations operations)
    : operations_(std::move(operations)) {
    if (!hasEveryOperation(operations_)) {
        throw std::invalid_argument("FileTranscriptionWorkflowCoordinator needs every operation");
    }
}

QCoro::Task<FileTranscriptionWorkflowCoordinator::Outcome>
FileTranscriptionWorkflowCoordinator::execute(Request request, std::stop_token stop) const {
    operations_.onProcessingStage(transcribingStage.toString());
    QCoro::Task<AudioFileTranscriptionOutput> transcribing =
        operations_.transcribeFile(request.inputURL, request.language, request.backendDisplayName,
                                   request.modelName, request.processingOptions, std::move(stop));
    AudioFileTranscriptionOutput output = co_await std::move(transcribing);
    operations_.onRawTranscription(output.text);

    const TranscriptionModeRoute route = TranscriptionModeRouter::route(request.mode);
    if (route.kind != TranscriptionModeRoute::Kind::standard) {
        operations_.onProcessingStage(std::nullopt);
        QString text = output.text;
        co_return Outcome{
            .text = std::move(text), .audioOutput = std::move(output), .isAIEnhanced = false};
    }

    QString text = output.text;
    if (route.shouldEnhance) {
        operations_.onProcessingStage(enhancingStage.toString());
        operations_.onEnhancingState(true);
        QCoro::Task<QString> enhancing = operations_.enhance(text, request.mode);
        text = co_await std::move(enhancing);
        operations_.onEnhancingState(false);
    }
    const TranslationStrategy strategy = operations_.planTranslation(output.language, request.mode);
    if (strategy.kind == TranslationStrategy::Kind::ai) {
        operations_.onProcessingStage(translatingStage.toString());
    }
    QCoro::Task<QString> translating = operations_.applyTranslation(text, strategy);
    text = co_await std::move(translating);
    if (!route.shouldEnhance) {
        text = operations_.applyOutputFormat(text, request.outputFormat);
    }
    operations_.onProcessingStage(std::nullopt);
    co_return Outcome{.text = std::move(text),
                      .audioOutput = std::move(output),
                      .isAIEnhanced = route.shouldEnhance};
}

} // namespace velmora
