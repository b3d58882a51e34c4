#pragma once

#include <QString>

#include <optional>

namespace velmora {

// The language model's answer to one command mode instruction, or why there
// is none.
struct InstructionRewrite {
    enum class Failure {
        // No configured provider is available.
        noProvider,
        // The provider's recent failures opened its circuit.
        providerUnavailable,
        // The request failed.
        requestFailed,
    };

    // The result text; none after a failure.
    std::optional<QString> text{};
    std::optional<Failure> failure{};

    static InstructionRewrite rewritten(QString text) { return {std::move(text), std::nullopt}; }
    static InstructionRewrite failed(Failure failure) { return {std::nullopt, failure}; }

    bool operator==(const InstructionRewrite&) const = default;
};

} // namespace velmora
