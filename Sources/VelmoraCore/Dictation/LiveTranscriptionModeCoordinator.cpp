/*
 * Routes one finished dictation to the agent, to command mode or to the standard output. execute
 * asks the router for the route and, for the first two, shows a stage and awaits the owner's
 * handler between two stop checks. The standard branch passes the text through an optional
 * rewrite, the translation and, when it was not rewritten, the output format, then hands it over
 * for completion. All effects go through the operations, and a requested stop surfaces as
 * CancellationError at the checks.
 */
#include "LiveTranscriptionModeCoordinator.h"

#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRouter.h"
#include "VelmoraCore/Support/CancellationError.h"

#include <utility>

namespace velmora {
namespace {

void throwIfDictationStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

} // namespace

// The stage texts are only ever set from here; no branch passes an empty stage to clear the last
// one.
const QString LiveTranscriptionModeCoordinator::runningAgentStage =
    QStringLiteral("Running agent…");
const QString LiveTranscriptionModeCoordinator::applyingCommandStage =
    QStringLiteral("Applying command…");
const QString LiveTranscriptionModeCoordinator::enhancingStage =
    QStringLiteral("Enhancing with AI…");
const QString LiveTranscriptionModeCoordinator::insertingTextStage =
    QStringLiteral("Inserting text…");

LiveTranscriptionModeCoordinator::LiveTranscriptionModeCoordinator(Operations operations)
    : operations_(std::move(operations)) {}

// The coroutines below copy the operations into their frames before the
// first suspension, so that a coordinator dropped meanwhile is never touched.

QCoro::Task<> LiveTranscriptionModeCoordinator::execute(Request request,
                                                        std::stop_token stop) const {
    const Operations operations = operations_;
    // The route is worked out before the branches move the mode out of the request.
    const TranscriptionModeRoute route = TranscriptionModeRouter::route(request.mode);
    switch (route.kind) {
    case TranscriptionModeRoute::Kind::agent: {
        // Checked before the stage is announced, so a dictation already stopped shows no stage and
        // never reaches the handler.
        throwIfDictationStopped(stop);
        operations.onProcessingStage(runningAgentStage);
        QCoro::Task<> agent =
            operations.handleAgentMode(std::move(request.text), std::move(request.audioURL), stop);
        co_await std::move(agent);
        throwIfDictationStopped(stop);
        co_return;
    }
    case TranscriptionModeRoute::Kind::command: {
        throwIfDictationStopped(stop);
        operations.onProcessingStage(applyingCommandStage);
        QCoro::Task<> command = operations.handleCommandMode(
            std::move(request.text), std::move(request.mode), std::move(request.audioURL), stop);
        co_await std::move(command);
        // A stop that arrived while the handler ran ends in CancellationError even when the
        // handler itself returned normally.
        throwIfDictationStopped(stop);
        co_return;
    }
    case TranscriptionModeRoute::Kind::standard: {
        QCoro::Task<> standard = executeStandardMode(operations, std::move(request),
                                                     route.shouldEnhance, route.autoPaste, stop);
        co_await std::move(standard);
        co_return;
    }
    }
}

QCoro::Task<> LiveTranscriptionModeCoordinator::executeStandardMode(Operations operations,
                                                                    Request request,
                                                                    bool shouldEnhance,
                                                                    bool autoPaste,
                                                                    std::stop_token stop) {
    // The owner gets the text as it was before rewriting and translation. No stop check precedes
    // this, so it is reported even for a dictation already stopped.
    operations.onRawTranscription(request.text);
    QString text = request.text;
    if (shouldEnhance) {
        operations.onProcessingStage(enhancingStage);
        operations.onEnhancingState(true);
        QCoro::Task<QString> rewriting = operations.enhance(text, request.mode);
        QString rewritten = co_await std::move(rewriting);
        // Cleared before the stop check, because a throw there would otherwise leave the enhancing
        // state on. This relies on enhance not throwing.
        operations.onEnhancingState(false);
        throwIfDictationStopped(stop);
        text = std::move(rewritten);
    }
    QCoro::Task<QString> translating =
        operations.translate(text, request.result.language, request.mode);
    // An exception from translate leaves through execute, and nothing is inserted.
    text = co_await std::move(translating);
    throwIfDictationStopped(stop);
    // Formatting follows the translation, so it shapes the final wording; rewritten text skips it.
    if (!shouldEnhance) {
        text = operations.applyOutputFormat(text);
    }
    operations.onProcessingStage(insertingTextStage);
    StandardCompletionRequest completion{
        .text = std::move(text),
        .result = request.result,
        .autoPaste = autoPaste,
        .submitAfterInsertion = request.voiceCommandResult.submitAfterInsertion,
        .modeName = request.mode.name,
        .isAIEnhanced = shouldEnhance,
        .audioURL = request.audioURL,
    };
    // Stop is passed on but not checked afterwards, unlike in the other two branches: once
    // completion returns, the dictation counts as done.
    QCoro::Task<> completing = operations.completeStandard(std::move(completion), stop);
    co_await std::move(completing);
}

} // namespace velmora
