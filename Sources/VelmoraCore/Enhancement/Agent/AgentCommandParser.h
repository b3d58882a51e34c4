#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Enhancement/Agent/LowercasedText.h"

#include <QString>

#include <optional>

namespace velmora {

// Turns one spoken agent command into exactly one action, by fixed rules:
// no language model, no settings, no state. The same text always gives the
// same action.
//
// Phrases are matched on a lower-cased copy of the text. Search queries and
// scripts come out lower-cased, application names capitalised; a shell
// command and a web address keep the letters as dictated (a path or a web
// page can depend on them). An unknown command carries the text exactly as
// given. Safe from any thread.
class AgentCommandParser {
public:
    // Never fails: what nothing matches is an unknown action.
    AgentAction parse(const QString& text) const;

    // Whether a shell command contains any marker of a command that deletes,
    // changes permissions or owners, ends processes or stops the computer
    // ("rm ", "sudo", "chmod", "kill ", "shutdown", ...), in any letter case.
    static bool isDestructiveCommand(const QString& command);

private:
    // Each takes the prepared text: lower-cased, trimmed, wake phrases
    // removed.
    static std::optional<QString> matchOpenURL(const LowercasedText& prepared);
    static std::optional<QString> matchAppleScript(const LowercasedText& prepared);
    static std::optional<QString> matchLaunchApp(const LowercasedText& prepared);
};

} // namespace velmora
