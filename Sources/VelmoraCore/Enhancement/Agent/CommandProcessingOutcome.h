#pragma once

#include <QString>

#include <utility>

namespace velmora {

// How carrying out one spoken command ended: with the result text, or with a
// message.
struct CommandProcessingOutcome {
    enum class Kind {
        success,
        failure,
    };

    Kind kind = Kind::failure;
    QString text;

    static CommandProcessingOutcome success(QString result) {
        return {Kind::success, std::move(result)};
    }
    static CommandProcessingOutcome failure(QString message) {
        return {Kind::failure, std::move(message)};
    }

    bool isSuccess() const { return kind == Kind::success; }

    bool operator==(const CommandProcessingOutcome&) const = default;
};

} // namespace velmora
