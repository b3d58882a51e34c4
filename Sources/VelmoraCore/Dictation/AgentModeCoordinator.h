#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionResult.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// The agent branch of a dictation: the spoken text is a command for this
// computer (launch an application, open a link, search the web, run a
// script or a shell command). The executor parses it, applies its safety
// policy and runs it; the coordinator orders the steps around it (parse, have
// the user confirm, execute) and tells what happened. Nothing runs unless the
// user confirmed and the dictation is still wanted.
//
// Holds only its operations, all of them required. Main thread only.
class AgentModeCoordinator final {
public:
    struct Request {
        // The spoken text.
        QString text;
    };

    // What a finished agent dictation shows; never a failure.
    struct Outcome {
        QString publishedText;
        QString completionTitle;
        std::optional<QString> completionDetail;

        bool operator==(const Outcome&) const = default;
    };

    struct Operations {
        std::function<AgentAction(const QString&)> parseAction;
        // True means go ahead.
        std::function<QCoro::Task<bool>(AgentAction)> confirmAction;
        std::function<QCoro::Task<AgentExecutionResult>(AgentAction)> executeAction;
    };

    explicit AgentModeCoordinator(Operations operations);

    // Parses, has the user confirm, executes and tells what happened. Never
    // throws.
    QCoro::Task<Outcome> execute(Request request, std::stop_token stop = {}) const;

private:
    const Operations operations_;
};

} // namespace velmora
