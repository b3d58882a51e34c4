#include "AgentExecutor.h"

#include "VelmoraCore/Enhancement/Agent/AgentExecutionSafetyPolicy.h"
#include "VelmoraCore/Enhancement/Agent/AgentProcessControl.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/Composition/RootInstance.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/RedactedLogValue.h"
#include "VelmoraCore/System/Apps/DesktopEntryNames.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStandardPaths>

#include <algorithm>
#include <array>
#include <exception>
#include <memory>
#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(agentExecutorLog, "com.dantrel.AgentExecutor")

const QString setsidProgram = QStringLiteral("setsid");
const QString pactlProgram = QStringLiteral("pactl");
const QString defaultSink = QStringLiteral("@DEFAULT_SINK@");

struct VolumeScript {
    QStringView script;
    std::array<QStringView, 3> pactlArguments;
};

// The scripts the command parser produces for the volume, as pactl calls on
// the default output.
constexpr std::array<VolumeScript, 3> volumeScripts{{
    {u"set volume output volume ((output volume of (get volume settings)) + 10)",
     {u"set-sink-volume", u"@DEFAULT_SINK@", u"+10%"}},
    {u"set volume output volume ((output volume of (get volume settings)) - 10)",
     {u"set-sink-volume", u"@DEFAULT_SINK@", u"-10%"}},
    {u"set volume with output muted", {u"set-sink-mute", u"@DEFAULT_SINK@", u"1"}},
}};

QString describe(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const PlatformError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

AgentExecutionResult result(bool success, QString output, AgentAction action) {
    return AgentExecutionResult{
        .success = success, .output = std::move(output), .action = std::move(action)};
}

// The table shared by scripts and shell commands.
AgentExecutionResult resultOfRun(const AgentProcessOutput& output, const QString& failedText,
                                 AgentAction action) {
    if (output.terminationStatus == 0) {
        return result(
            true, output.standardOutput.isEmpty() ? QStringLiteral("Done") : output.standardOutput,
            std::move(action));
    }
    return result(false, output.standardError.isEmpty() ? failedText : output.standardError,
                  std::move(action));
}

// Whether `program` names something that can be started: an executable
// file, or a name found in PATH.
bool isStartable(const QString& program) {
    if (program.contains(u'/')) {
        const QFileInfo file(program);
        return file.isFile() && file.isExecutable();
    }
    return !QStandardPaths::findExecutable(program).isEmpty();
}

} // namespace

AgentExecutor& AgentExecutor::shared() {
    return RootInstance<AgentExecutor>::installed("AgentExecutor");
}

AgentExecutor::AgentExecutor(ProcessOperationFactory processOperationFactory, URLOpener urlOpener,
                             QString homeFolder, QObject* parent)
    : QObject(parent)
    , processOperationFactory_(std::move(processOperationFactory))
    , urlOpener_(std::move(urlOpener))
    , homeFolder_(std::move(homeFolder)) {}

AgentProcessOperation AgentExecutor::makeProcessOperation(AgentProcessRequest request,
                                                          ContinuousClock& clock) {
    const auto control = std::make_shared<AgentProcessControl>(std::move(request), clock);
    return AgentProcessOperation{
        .run = [control] { return AgentProcessControl::run(control); },
        .terminate = [control] { control->terminate(); },
    };
}

QCoro::Task<bool> AgentExecutor::openWithDefaultHandler(QUrl url, ContinuousClock& clock) {
    AgentProcessOperation operation =
        makeProcessOperation(AgentProcessRequest{.executable = QStringLiteral("xdg-open"),
                                                 .arguments = {url.toString(QUrl::FullyEncoded)},
                                                 .timeLimit = std::nullopt,
                                                 .workingDirectory = QString(),
                                                 .discardOutput = true},
                             clock);
    try {
        const AgentProcessOutput output = co_await operation.run();
        co_return output.terminationStatus == 0;
    } catch (const std::exception&) {
        co_return false;
    }
}

AgentAction AgentExecutor::parseCommand(const QString& text) const {
    return parser_.parse(text);
}

std::uint64_t AgentExecutor::beginExecution() {
    const std::uint64_t generation = ++executionGeneration_;
    if (ownedProcess_) {
        ownedProcess_->operation.terminate();
    }
    ownedProcess_.reset();
    setExecuting(true);
    return generation;
}

void AgentExecutor::finishExecution(const AgentExecutionResult& result, std::uint64_t generation,
                                    const std::stop_token& stopToken) {
    if (generation != executionGeneration_) {
        return;
    }
    clearOwnedProcess(generation);
    setExecuting(false);
    if (!stopToken.stop_requested()) {
        lastResult_ = result;
        Q_EMIT lastResultChanged();
    }
}

QCoro::Task<AgentExecutionResult> AgentExecutor::execute(AgentAction action,
                                                         std::stop_token stopToken) {
    const std::uint64_t generation = beginExecution();
    qCInfo(agentExecutorLog, "Executing agent action: %s -> %s", redacted.data(), redacted.data());
    AgentExecutionResult outcome;
    switch (action.type) {
    case AgentActionType::launchApp:
        outcome = co_await launchApp(std::move(action), generation, stopToken);
        break;
    case AgentActionType::openURL:
        outcome = co_await openURL(std::move(action));
        break;
    case AgentActionType::webSearch:
        outcome = co_await webSearch(std::move(action));
        break;
    case AgentActionType::runAppleScript:
        outcome = co_await runAppleScript(std::move(action), generation, stopToken);
        break;
    case AgentActionType::runShellCommand:
        outcome = co_await runShellCommand(std::move(action), generation, stopToken);
        break;
    case AgentActionType::unknown:
        outcome =
            result(false, QStringLiteral("Could not understand the command"), std::move(action));
        break;
    }
    finishExecution(outcome, generation, stopToken);
    co_return outcome;
}

QCoro::Task<AgentExecutionResult>
AgentExecutor::launchApp(AgentAction action, std::uint64_t generation, std::stop_token stopToken) {
    const QString name = action.target;
    const std::optional<QStringList> command = DesktopEntryNames::launchCommand(name);
    if (!command) {
        co_return result(false, QStringLiteral("App '%1' not found").arg(name), std::move(action));
    }
    if (!isStartable(command->first())) {
        co_return result(
            false,
            QStringLiteral("Failed to launch: %1: No such file or directory").arg(command->first()),
            std::move(action));
    }
    // setsid -f starts the application in a session of its own and returns
    // at once, so the application outlives nothing of ours.
    QStringList arguments{QStringLiteral("-f")};
    arguments.append(*command);
    AgentProcessRequest request{.executable = setsidProgram,
                                .arguments = std::move(arguments),
                                .timeLimit = std::nullopt,
                                .workingDirectory = homeFolder_,
                                .discardOutput = true};
    std::exception_ptr failure;
    try {
        const AgentProcessOutput output =
            co_await runProcess(std::move(request), generation, stopToken);
        if (output.terminationStatus == 0) {
            co_return result(true, QStringLiteral("Launched ") + name, std::move(action));
        }
        co_return result(false, QStringLiteral("App '%1' not found").arg(name), std::move(action));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return result(false, QStringLiteral("Failed to launch: ") + describe(failure),
                     std::move(action));
}

QCoro::Task<AgentExecutionResult> AgentExecutor::openURL(AgentAction action) {
    const QUrl url(action.target, QUrl::StrictMode);
    if (!url.isValid() || url.isEmpty()) {
        co_return result(false, QStringLiteral("Invalid URL"), std::move(action));
    }
    const bool accepted = co_await urlOpener_(url);
    if (!accepted) {
        co_return result(false, QStringLiteral("Failed to open URL"), std::move(action));
    }
    QString output = QStringLiteral("Opened ") + action.target;
    co_return result(true, std::move(output), std::move(action));
}

QCoro::Task<AgentExecutionResult> AgentExecutor::webSearch(AgentAction action) {
    // The characters a query may hold unencoded besides the unreserved ones.
    const QByteArray encoded =
        QUrl::toPercentEncoding(action.target, QByteArrayLiteral("!$&'()*+,/:;=?@"));
    const QUrl url = QUrl::fromEncoded(searchAddressPrefix.toUtf8() + encoded, QUrl::StrictMode);
    if (!url.isValid()) {
        co_return result(false, QStringLiteral("Invalid search query"), std::move(action));
    }
    const bool accepted = co_await urlOpener_(url);
    if (!accepted) {
        co_return result(false, QStringLiteral("Failed to open browser"), std::move(action));
    }
    QString output = QStringLiteral("Searching: ") + action.target;
    co_return result(true, std::move(output), std::move(action));
}

QCoro::Task<AgentExecutionResult> AgentExecutor::runAppleScript(AgentAction action,
                                                                std::uint64_t generation,
                                                                std::stop_token stopToken) {
    const QString failedText = QStringLiteral("AppleScript failed");
    const AgentExecutionSafetyDecision decision =
        AgentExecutionSafetyPolicy::evaluateAppleScript(action.target);
    if (decision.isBlocked()) {
        co_return result(false, decision.reason, std::move(action));
    }
    const auto script =
        std::find_if(volumeScripts.begin(), volumeScripts.end(),
                     [&](const VolumeScript& known) { return known.script == action.target; });
    if (script == volumeScripts.end()) {
        co_return result(false, failedText, std::move(action));
    }
    QStringList arguments;
    for (const QStringView argument : script->pactlArguments) {
        arguments.append(argument.toString());
    }
    AgentProcessRequest request{.executable = pactlProgram,
                                .arguments = std::move(arguments),
                                .timeLimit = commandTimeLimit,
                                .workingDirectory = homeFolder_,
                                .discardOutput = false};
    std::exception_ptr failure;
    try {
        const AgentProcessOutput output =
            co_await runProcess(std::move(request), generation, stopToken);
        co_return resultOfRun(output, failedText, std::move(action));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return result(false, failedText + QStringLiteral(": ") + describe(failure),
                     std::move(action));
}

QCoro::Task<AgentExecutionResult> AgentExecutor::runShellCommand(AgentAction action,
                                                                 std::uint64_t generation,
                                                                 std::stop_token stopToken) {
    const AgentExecutionSafetyDecision decision =
        AgentExecutionSafetyPolicy::evaluateShellCommand(action.target);
    if (decision.isBlocked()) {
        co_return result(false, decision.reason, std::move(action));
    }
    AgentProcessRequest request{.executable = shellPath,
                                .arguments = {QStringLiteral("-c"), action.target},
                                .timeLimit = commandTimeLimit,
                                .workingDirectory = homeFolder_,
                                .discardOutput = false};
    std::exception_ptr failure;
    try {
        const AgentProcessOutput output =
            co_await runProcess(std::move(request), generation, stopToken);
        co_return resultOfRun(output, QStringLiteral("Command failed"), std::move(action));
    } catch (...) {
        failure = std::current_exception();
    }
    co_return result(false, QStringLiteral("Failed: ") + describe(failure), std::move(action));
}

QCoro::Task<AgentProcessOutput> AgentExecutor::runProcess(AgentProcessRequest request,
                                                          std::uint64_t generation,
                                                          std::stop_token stopToken) {
    if (generation != executionGeneration_ || stopToken.stop_requested()) {
        throw CancellationError();
    }
    const AgentProcessOperation operation = processOperationFactory_(std::move(request));
    ownedProcess_ = OwnedProcess{.generation = generation, .operation = operation};
    std::exception_ptr failure;
    AgentProcessOutput output;
    {
        // Runs on the cancelling thread; the operation's terminate is safe
        // from any thread.
        const std::stop_callback onCancel(stopToken, operation.terminate);
        try {
            output = co_await operation.run();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    clearOwnedProcess(generation);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return output;
}

void AgentExecutor::clearOwnedProcess(std::uint64_t generation) {
    if (ownedProcess_ && ownedProcess_->generation == generation) {
        ownedProcess_.reset();
    }
}

void AgentExecutor::setExecuting(bool executing) {
    if (isExecuting_ != executing) {
        isExecuting_ = executing;
        Q_EMIT isExecutingChanged();
    }
}

} // namespace velmora
