#pragma once

#include "VelmoraCore/Enhancement/Agent/AgentAction.h"
#include "VelmoraCore/Enhancement/Agent/AgentCommandParser.h"
#include "VelmoraCore/Enhancement/Agent/AgentExecutionResult.h"
#include "VelmoraCore/Enhancement/Agent/AgentProcessOperation.h"
#include "VelmoraCore/Enhancement/Agent/AgentProcessOutput.h"
#include "VelmoraCore/Enhancement/Agent/AgentProcessRequest.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QObject>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>

namespace velmora {

// Carries out one agent action on the desktop: launches an application from
// its desktop entry, opens a web address or a web search, changes the
// volume of the default sound output, or runs a shell command. Scripts and
// shell commands pass the safety policy right before they run.
//
// Each execute() begins a new execution that supersedes any older one: the
// older one's child process is stopped and its result is returned to its
// caller but never published. At most one child process is owned at a time.
// Main thread only; nothing is thrown to callers.
class AgentExecutor final : public QObject {
    Q_OBJECT

public:
    using ProcessOutput = AgentProcessOutput;
    using ProcessOperation = AgentProcessOperation;
    using ProcessOperationFactory = std::function<AgentProcessOperation(AgentProcessRequest)>;
    // Hands an address to the desktop's default handler; whether it was
    // accepted.
    using URLOpener = std::function<QCoro::Task<bool>(QUrl url)>;

    static constexpr std::chrono::seconds commandTimeLimit{10};
    static inline const QString shellPath = QStringLiteral("/bin/sh");
    static inline const QString searchAddressPrefix =
        QStringLiteral("https://duckduckgo.com/search?q=");

    // The program's executor: real child processes on the machine's clock,
    // xdg-open, the user's home folder. Created on first use.
    static AgentExecutor& shared();

    AgentExecutor(ProcessOperationFactory processOperationFactory, URLOpener urlOpener,
                  QString homeFolder, QObject* parent = nullptr);

    // A child process for `request`, whose time limit and grace period run
    // on `clock`. Creating it starts nothing.
    static AgentProcessOperation makeProcessOperation(AgentProcessRequest request,
                                                      ContinuousClock& clock);
    // Runs "xdg-open" with the address, its process on `clock`; accepted
    // when it exits with 0.
    static QCoro::Task<bool> openWithDefaultHandler(QUrl url, ContinuousClock& clock);

    bool isExecuting() const { return isExecuting_; }
    // The result of the latest execution that finished while still current
    // and not cancelled.
    const std::optional<AgentExecutionResult>& lastResult() const { return lastResult_; }

    AgentAction parseCommand(const QString& text) const;
    // Cancelling through stopToken stops the child process at once; the
    // result is then returned but not published.
    QCoro::Task<AgentExecutionResult> execute(AgentAction action, std::stop_token stopToken = {});

Q_SIGNALS:
    void isExecutingChanged();
    void lastResultChanged();

private:
    struct OwnedProcess {
        std::uint64_t generation = 0;
        AgentProcessOperation operation;
    };

    std::uint64_t beginExecution();
    void finishExecution(const AgentExecutionResult& result, std::uint64_t generation,
                         const std::stop_token& stopToken);
    QCoro::Task<AgentExecutionResult> launchApp(AgentAction action, std::uint64_t generation,
                                                std::stop_token stopToken);
    QCoro::Task<AgentExecutionResult> openURL(AgentAction action);
    QCoro::Task<AgentExecutionResult> webSearch(AgentAction action);
    QCoro::Task<AgentExecutionResult> runAppleScript(AgentAction action, std::uint64_t generation,
                                                     std::stop_token stopToken);
    QCoro::Task<AgentExecutionResult> runShellCommand(AgentAction action, std::uint64_t generation,
                                                      std::stop_token stopToken);
    // Throws CancellationError when the execution is no longer current,
    // and whatever the operation's run throws.
    QCoro::Task<AgentProcessOutput> runProcess(AgentProcessRequest request,
                                               std::uint64_t generation, std::stop_token stopToken);
    void clearOwnedProcess(std::uint64_t generation);
    void setExecuting(bool executing);

    bool isExecuting_ = false;
    std::optional<AgentExecutionResult> lastResult_;
    const AgentCommandParser parser_{};
    const ProcessOperationFactory processOperationFactory_;
    const URLOpener urlOpener_;
    const QString homeFolder_;
    std::uint64_t executionGeneration_ = 0;
    std::optional<OwnedProcess> ownedProcess_;
};

} // namespace velmora
