#pragma once

#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Agent/CommandProcessingOutcome.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// Carries out a spoken command over the selected text: hands the command
// session a transform that asks the language model, and turns the answer
// into what the finished dictation shows. The published text is always the
// instruction itself; the selection is replaced by the session, never here.
// Main thread only.
class CommandModeCoordinator final {
public:
    // The language model's answer to one instruction.
    struct EnhancementOutcome {
        // The result text; none after a failure.
        std::optional<QString> text;
        std::optional<RecordingFailure> failure;

        static EnhancementOutcome enhanced(QString text) { return {std::move(text), {}}; }
        static EnhancementOutcome failed(RecordingFailure failure) {
            return {std::nullopt, std::move(failure)};
        }

        bool operator==(const EnhancementOutcome&) const = default;
    };

    struct Operations {
        // Runs the instruction through the transform in the command session.
        std::function<QCoro::Task<CommandProcessingOutcome>(QString, CommandModeManager::Transform,
                                                            std::stop_token)>
            processCommand;
        // Asks the language model for the result of one instruction.
        std::function<QCoro::Task<EnhancementOutcome>(
            QString, std::optional<AccessibilityContextCapture>, TranscriptionMode)>
            enhanceCommand;
        // The completion title of a word count and an action word.
        std::function<QString(qsizetype, const QString&)> makeCompletionTitle;
    };

    struct Request {
        QString text;
        TranscriptionMode mode;
    };

    struct Outcome {
        QString publishedText;
        QString completionTitle;
        std::optional<QString> completionDetail;
        std::optional<RecordingFailure> failure;

        bool operator==(const Outcome&) const = default;
    };

    explicit CommandModeCoordinator(Operations operations);

    // Never throws; a stop while the model works leaves the selection alone.
    QCoro::Task<Outcome> execute(Request request, std::stop_token stop = {}) const;

private:
    Operations operations_;
};

} // namespace velmora
