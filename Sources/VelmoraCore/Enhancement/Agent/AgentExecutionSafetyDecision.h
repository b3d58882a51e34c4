#pragma once

#include <QString>

#include <utility>

namespace velmora {

// Whether an agent action may run; a refusal carries the sentence the user
// is shown as the action's output.
struct AgentExecutionSafetyDecision {
    enum class Kind {
        block,
        allow,
    };

    Kind kind = Kind::allow;
    // Empty when allowed.
    QString reason;

    static AgentExecutionSafetyDecision block(QString reason) {
        return {Kind::block, std::move(reason)};
    }
    static AgentExecutionSafetyDecision allow() { return {}; }

    bool isBlocked() const { return kind == Kind::block; }

    bool operator==(const AgentExecutionSafetyDecision&) const = default;
};

} // namespace velmora
