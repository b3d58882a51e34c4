#pragma once

#include <QString>

#include <utility>

namespace velmora {

// What a command session is doing, as the interface shows it.
struct CommandState {
    enum class Kind {
        // No session.
        idle,
        // Reading the selection and the context.
        capturingSelection,
        // The instruction is being spoken.
        recording,
        // The instruction is being carried out.
        processing,
        // Finished with a result text.
        complete,
        // Finished with a message.
        error,
    };

    Kind kind = Kind::idle;
    // The result of complete, the message of error; empty otherwise.
    QString text;

    static CommandState idle() { return {}; }
    static CommandState capturingSelection() { return {Kind::capturingSelection, {}}; }
    static CommandState recording() { return {Kind::recording, {}}; }
    static CommandState processing() { return {Kind::processing, {}}; }
    static CommandState complete(QString result) { return {Kind::complete, std::move(result)}; }
    static CommandState error(QString message) { return {Kind::error, std::move(message)}; }

    bool operator==(const CommandState&) const = default;
};

} // namespace velmora
