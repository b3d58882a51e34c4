#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionResult.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// Turns a spoken command into an action on this computer: parse, have the
// user confirm, execute, and tell what happened. Nothing runs unless the
// confirmation answered yes and the dictation is still wanted. Main thread
// only.
class AgentModeCoordinator final {
public:
    struct Operations {
        std::function<AgentAction(const QString&)> parseAction;
        // True means go ahead.
        std::function<QCoro::Task<bool>(AgentAction)> confirmAction;
        std::function<QCoro::Task<AgentExecutionResult>(AgentAction)> executeAction;
    };

    struct Request {
        QString text;
    };

    struct Outcome {
        QString publishedText;
        QString completionTitle;
        std::optional<QString> completionDetail;

        bool operator==(const Outcome&) const = default;
    };

    explicit AgentModeCoordinator(Operations operations);

    // Never throws.
    QCoro::Task<Outcome> execute(Request request, std::stop_token stop = {}) const;

private:
    Operations operations_;
};

} // namespace velmora
