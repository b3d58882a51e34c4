#include "AgentExecutionSafetyPolicy.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <optional>
#include <span>

namespace velmora::AgentExecutionSafetyPolicy {
namespace {

bool containsAny(const QString& text, std::span<const QStringView> parts) {
    for (const QStringView part : parts) {
        if (text.contains(part)) {
            return true;
        }
    }
    return false;
}

bool isSpaceOrTab(QChar unit) {
    return unit == u' ' || unit == u'\t';
}

// text without spaces and tabs at either end; line breaks stay.
QStringView trimmedOfSpacesAndTabs(QStringView text) {
    while (!text.isEmpty() && isSpaceOrTab(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isSpaceOrTab(text.back())) {
        text.chop(1);
    }
    return text;
}

// The script of an "osascript ... -e <script>" call: everything after the
// first " -e " (further clauses included), without one pair of enclosing
// quotes. None for any other command, and for an osascript call that runs a
// script file.
std::optional<QString> extractOsascriptBody(const QString& command) {
    const QStringView trimmed = trimmedOfSpacesAndTabs(command);
    if (!trimmed.startsWith(u"osascript")) {
        return std::nullopt;
    }
    const qsizetype option = trimmed.indexOf(u" -e ");
    if (option < 0) {
        return std::nullopt;
    }
    QStringView script = trimmedOfSpacesAndTabs(trimmed.sliced(option + 4));
    for (const QChar quote : {QChar(u'\''), QChar(u'"')}) {
        if (script.startsWith(quote) && script.endsWith(quote)) {
            return script.size() < 2 ? QString() : script.sliced(1, script.size() - 2).toString();
        }
    }
    return script.toString();
}

} // namespace

AgentExecutionSafetyDecision evaluate(const AgentAction& action) {
    switch (action.type) {
    case AgentActionType::runAppleScript:
        return evaluateAppleScript(action.target);
    case AgentActionType::runShellCommand:
        return evaluateShellCommand(action.target);
    case AgentActionType::launchApp:
    case AgentActionType::openURL:
    case AgentActionType::webSearch:
    case AgentActionType::unknown:
        break;
    }
    return AgentExecutionSafetyDecision::allow();
}

AgentExecutionSafetyDecision evaluateShellCommand(const QString& command) {
    const QString lowercased = UnicodeTextSupport::lowercased(command);
    if (containsAny(lowercased, shellOperators)) {
        return AgentExecutionSafetyDecision::block(shellOperatorReason);
    }
    if (containsAny(lowercased, destructiveShellCommands)) {
        return AgentExecutionSafetyDecision::block(destructiveCommandReason);
    }
    if (const std::optional<QString> script = extractOsascriptBody(lowercased)) {
        return evaluateAppleScript(*script);
    }
    return AgentExecutionSafetyDecision::allow();
}

AgentExecutionSafetyDecision evaluateAppleScript(const QString& script) {
    if (containsAny(UnicodeTextSupport::lowercased(script), appleScriptWords)) {
        return AgentExecutionSafetyDecision::block(appleScriptReason);
    }
    return AgentExecutionSafetyDecision::allow();
}

} // namespace velmora::AgentExecutionSafetyPolicy
