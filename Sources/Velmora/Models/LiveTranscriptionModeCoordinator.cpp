/*
 * Routes one finished dictation to the agent, the command handler or the standard output. The
 * first two receive the text and recording and do the rest themselves. The standard path publishes
 * the raw text, optionally rewrites it, translates it, formats it if it was not rewritten, and
 * hands a completion request on. A stop request surfaces as CancellationError at the checkpoints
 * between these steps.
 */
#include "LiveTranscriptionModeCoordinator.h"

#include "VelmoraCore/Enhancement/Modes/TranscriptionModeRouter.h"
#include "VelmoraCore/Support/CancellationError.h"

namespace velmora {
namespace {

// Turns a stop request into an exception that unwinds the awaiting coroutines. A
// default-constructed token never reports a stop, so execute called without one runs through.
void throwIfStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw CancellationError();
    }
}

} // namespace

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

// The coroutine reads operations_ after its suspensions, so this object must stay alive until the
// task has finished.
QCoro::Task<> LiveTranscriptionModeCoordinator::execute(Request request, std::stop_token stop) {
    const TranscriptionModeRoute route = TranscriptionModeRouter::route(request.mode);
    switch (route.kind) {
    case TranscriptionModeRoute::Kind::agent: {
        // Checked before the stage is published, so an already stopped dictation neither shows the
        // stage nor starts the agent.
        throwIfStopped(stop);
        operations_.onProcessingStage(runningAgentStage);
        QCoro::Task<> agent =
            operations_.handleAgentMode(std::move(request.text), std::move(request.audioURL), stop);
        co_await std::move(agent);
        // A stop that arrives while the agent runs ends in CancellationError even if the handler
        // returned normally.
        throwIfStopped(stop);
        co_return;
    }
    case TranscriptionModeRoute::Kind::command: {
        throwIfStopped(stop);
        operations_.onProcessingStage(applyingCommandStage);
        // The members are moved out one by one; request must not be read after this call.
        QCoro::Task<> command = operations_.handleCommandMode(
            std::move(request.text), std::move(request.mode), std::move(request.audioURL), stop);
        co_await std::move(command);
        throwIfStopped(stop);
        co_return;
    }
    case TranscriptionModeRoute::Kind::standard: {
        QCoro::Task<> standard =
            executeStandardMode(std::move(request), route.shouldEnhance, route.autoPaste, stop);
        co_await std::move(standard);
        co_return;
    }
    }
}

QCoro::Task<> LiveTranscriptionModeCoordinator::executeStandardMode(Request request,
                                                                    bool shouldEnhance,
                                                                    bool autoPaste,
                                                                    std::stop_token stop) {
    operations_.onRawTranscription(request.text);
    QString text = request.text;
    if (shouldEnhance) {
        operations_.onProcessingStage(enhancingStage);
        operations_.onEnhancingState(true);
        QCoro::Task<QString> rewriting = operations_.enhance(text, request.mode);
        QString rewritten = co_await std::move(rewriting);
        // Cleared before the stop check, since the exception would otherwise leave the enhancing
        // flag set.
        operations_.onEnhancingState(false);
        throwIfStopped(stop);
        text = std::move(rewritten);
    }
    // Called whether or not a rewrite ran; it gets the engine's detected language along with the
    // mode.
    QCoro::Task<QString> translating =
        operations_.translate(text, request.result.language, request.mode);
    text = co_await std::move(translating);
    throwIfStopped(stop);
    // Formatting and rewriting exclude each other: a rewritten text goes on without the output
    // format.
    if (!shouldEnhance) {
        text = operations_.applyOutputFormat(text);
    }
    operations_.onProcessingStage(insertingTextStage);
    StandardCompletionRequest completion{
        .text = std::move(text),
        .result = request.result,
        .autoPaste = autoPaste,
        .submitAfterInsertion = request.voiceCommandResult.submitAfterInsertion,
        .modeName = request.mode.name,
        .isAIEnhanced = shouldEnhance,
        .audioURL = request.audioURL,
    };
    // No stop check follows: once completion returns, the text has been handled, and a late stop
    // does not turn the run into a cancelled one. The operation gets the token to watch for
    // itself.
    QCoro::Task<> completing = operations_.completeStandard(std::move(completion), stop);
    co_await std::move(completing);
}

} // namespace velmora
