#pragma once

#include "VelmoraCore/Enhancement/Agent/CommandModeManager.h"
#include "VelmoraCore/Enhancement/Agent/CommandProcessingOutcome.h"
#include "VelmoraCore/Enhancement/InstructionRewrite.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"

#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// The command branch of a dictation: the spoken instruction transforms the
// text selected in the application in front (or, with nothing selected,
// produces text of its own). The command session runs the transform, a
// language model's answer to the instruction, and pastes the result over the
// selection; the coordinator supplies the transform and turns the session's
// answer into what the dictation shows. The selection is never touched here.
//
// Holds only its operations, all of them required. Main thread only.
class CommandModeCoordinator final {
public:
    struct Request {
        // The spoken instruction.
        QString text;
        TranscriptionMode mode;
    };

    // The language model's answer to one instruction.
    struct EnhancementOutcome {
        // The result text; none after a failure.
        std::optional<QString> text;
        std::optional<RecordingFailure> failure;

        static EnhancementOutcome enhanced(QString text) { return {std::move(text), {}}; }
        static EnhancementOutcome failed(RecordingFailure failure) {
            return {std::nullopt, std::move(failure)};
        }
        // The language model's text, or the failure a command dictation
        // shows for what stopped it.
        static EnhancementOutcome from(const InstructionRewrite& rewrite);

        bool operator==(const EnhancementOutcome&) const = default;
    };

    // What a finished command dictation shows.
    struct Outcome {
        // Always the instruction: the selection was replaced by the session.
        QString publishedText;
        QString completionTitle;
        std::optional<QString> completionDetail;
        std::optional<RecordingFailure> failure;

        bool operator==(const Outcome&) const = default;
    };

    struct Operations {
        // Runs the instruction through the transform in the command session.
        std::function<QCoro::Task<CommandProcessingOutcome>(QString, CommandModeManager::Transform,
                                                            std::stop_token)>
            processCommand;
        // Asks the language model for the result of one instruction, with
        // the context the session captured.
        std::function<QCoro::Task<EnhancementOutcome>(
            QString, std::optional<AccessibilityContextCapture>, TranscriptionMode)>
            enhanceCommand;
        std::function<QString(qsizetype wordCount, const QString& actionWord)> makeCompletionTitle;
    };

    explicit CommandModeCoordinator(Operations operations);

    // Carries out one instruction. Never throws; a stop while the model
    // works leaves the selection alone.
    QCoro::Task<Outcome> execute(Request request, std::stop_token stop = {}) const;

private:
    const Operations operations_;
};

} // namespace velmora
