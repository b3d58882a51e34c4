#include "CommandModeManager.h"

#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(commandModeLog, "com.dantrel.CommandMode")

std::optional<TextInsertionTargetSnapshot>
targetOf(const std::optional<AccessibilityContextCapture>& capture) {
    if (!capture || !capture->frontmostApp) {
        return std::nullopt;
    }
    return TextInsertionTargetSnapshot::fromFrontmostApp(capture->frontmostApp);
}

} // namespace

CommandModeManager& CommandModeManager::shared() {
    return RootInstance<CommandModeManager>::installed("CommandModeManager");
}

CommandModeManager::CommandModeManager(TextInsertionService& textInsertionService,
                                       AccessibilityContextProvider accessibilityContextProvider,
                                       ReplaceSelectionOverride replaceSelectionOverride,
                                       AppPreferences preferences, ContinuousClock& clock,
                                       QObject* parent)
    : QObject(parent)
    , textInsertionService_(textInsertionService)
    , accessibilityContextProvider_(std::move(accessibilityContextProvider))
    , replaceSelectionOverride_(std::move(replaceSelectionOverride))
    , preferences_(std::move(preferences))
    , clock_(clock) {}

CommandModeManager::~CommandModeManager() = default;

void CommandModeManager::startCommandMode() {
    beginSession();
    setActive(true);
    setCommandState(CommandState::capturingSelection());
    setCapturedContext(captureContext());
    setCapturedSelection(capturedContext_->selectedText);
    if (!capturedSelection_) {
        qCInfo(commandModeLog, "No selection — Command Mode will generate text from instruction");
    }
    setCommandState(CommandState::recording());
}

QCoro::Task<CommandProcessingOutcome>
CommandModeManager::processCommand(QString voiceInstruction, Transform transform,
                                   std::stop_token stopToken) {
    // A session begun by a start is superseded; what it captured stays.
    const quint64 generation = beginSession();
    setCommandState(CommandState::processing());

    const QPointer<CommandModeManager> self(this);
    std::optional<QString> result;
    bool cancelled = false;
    try {
        QCoro::Task<std::optional<QString>> transforming =
            transform(std::move(voiceInstruction), capturedContext_);
        result = co_await std::move(transforming);
    } catch (const CancellationError&) {
        cancelled = true;
    }
    if (!self) {
        co_return CommandProcessingOutcome::failure(cancelledMessage);
    }
    if (cancelled || stopToken.stop_requested() || sessionGeneration_ != generation) {
        resetIfOwnedBy(generation);
        co_return CommandProcessingOutcome::failure(cancelledMessage);
    }

    CommandProcessingOutcome outcome;
    if (result) {
        setCommandState(CommandState::complete(*result));
        replaceSelection(*result);
        outcome = CommandProcessingOutcome::success(std::move(*result));
    } else {
        setCommandState(CommandState::error(enhancementFailedMessage));
        outcome = CommandProcessingOutcome::failure(enhancementFailedMessage);
    }
    scheduleReset(generation);
    co_return outcome;
}

std::optional<QString> CommandModeManager::captureSelectedText() {
    AccessibilityContextCapture capture = captureContext();
    if (capture.accessibilityTrusted && capture.selectedText) {
        qCInfo(commandModeLog, "Captured selected text (%lld characters)",
               static_cast<long long>(UnicodeTextSupport::graphemeCount(*capture.selectedText)));
        return std::move(capture.selectedText);
    }
    qCInfo(commandModeLog, "No selected text found");
    return std::nullopt;
}

AccessibilityContextCapture CommandModeManager::captureContext() {
    AccessibilityContextCapture capture = accessibilityContextProvider_.captureContext();
    if (!capture.frontmostApp) {
        qCCritical(commandModeLog, "No frontmost application context available");
    }
    return capture;
}

void CommandModeManager::reset() {
    ++sessionGeneration_;
    scheduledResetTask_.cancel();
    clearState();
}

quint64 CommandModeManager::beginSession() {
    ++sessionGeneration_;
    scheduledResetTask_.cancel();
    return sessionGeneration_;
}

void CommandModeManager::replaceSelection(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    if (replaceSelectionOverride_) {
        replaceSelectionOverride_(text);
        return;
    }
    // Pasting over the selection replaces it; without one the text lands at
    // the insertion point. A paste waits for the application the session
    // began in (or this program's own window); anywhere else the text is
    // only copied.
    const std::optional<TextInsertionTargetSnapshot> originalTarget = targetOf(capturedContext_);
    const AccessibilityContextCapture current = captureContext();
    textInsertionService_.insertText(
        text, true, false, current.accessibilityTrusted, preferences_.textInsertionMethod(),
        preferences_.restoreClipboardAfterPaste(), originalTarget, targetOf(current));
}

void CommandModeManager::scheduleReset(quint64 generation) {
    if (generation != sessionGeneration_) {
        return;
    }
    // The handle belongs to this manager: destroying the manager cancels it.
    scheduledResetTask_ = DelayedMainActorTask::schedule(
        clock_, resetDelay, [this, generation] { resetIfOwnedBy(generation); });
}

void CommandModeManager::resetIfOwnedBy(quint64 generation) {
    if (generation == sessionGeneration_) {
        reset();
    }
}

void CommandModeManager::clearState() {
    setActive(false);
    setCapturedContext(std::nullopt);
    setCapturedSelection(std::nullopt);
    setCommandState(CommandState::idle());
}

void CommandModeManager::setActive(bool active) {
    if (std::exchange(isActive_, active) != active) {
        Q_EMIT isActiveChanged();
    }
}

void CommandModeManager::setCapturedSelection(std::optional<QString> selection) {
    if (capturedSelection_ != selection) {
        capturedSelection_ = std::move(selection);
        Q_EMIT capturedSelectionChanged();
    }
}

void CommandModeManager::setCapturedContext(std::optional<AccessibilityContextCapture> context) {
    if (capturedContext_ != context) {
        capturedContext_ = std::move(context);
        Q_EMIT capturedContextChanged();
    }
}

void CommandModeManager::setCommandState(CommandState state) {
    if (commandState_ != state) {
        commandState_ = std::move(state);
        Q_EMIT commandStateChanged();
    }
}

} // namespace velmora
