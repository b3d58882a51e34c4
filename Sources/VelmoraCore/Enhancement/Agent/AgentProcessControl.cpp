#include "AgentProcessControl.h"

#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/WorkerThreadTask.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QStringDecoder>
#include <QThread>

#include <sys/eventfd.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <string>
#include <utility>

namespace velmora {
namespace {

QString decodeUtf8(const std::string& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return decoder.hasError() ? QString() : text;
}

void onMainThread(std::function<void()> work) {
    QCoreApplication* const application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() == application->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

} // namespace

AgentProcessControl::AgentProcessControl(AgentProcessRequest request, ContinuousClock& clock)
    : request_(std::move(request))
    , clock_(clock)
    , stopReadingEvent_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

AgentProcessControl::~AgentProcessControl() {
    if (stopReadingEvent_ >= 0) {
        ::close(stopReadingEvent_);
    }
}

std::optional<pid_t> AgentProcessControl::processGroupIdentifier() const {
    const std::lock_guard guard(lock_);
    return processGroupIdentifier_;
}

ChildProcess AgentProcessControl::launch() {
    ChildProcess child = ChildProcess::spawn(ChildProcessLaunch{
        .executable = request_.executable,
        .arguments = request_.arguments,
        .environment = std::nullopt,
        .workingDirectory = request_.workingDirectory,
        .discardOutput = request_.discardOutput,
    });
    processIdentifier_ = child.processIdentifier();
    // Set by the spawn itself, so the child leads its group from its first
    // instruction on.
    processGroupIdentifier_ = child.processIdentifier();
    return child;
}

QCoro::Task<AgentProcessOutput>
AgentProcessControl::run(std::shared_ptr<AgentProcessControl> self) {
    std::shared_ptr<ChildProcess> child;
    {
        const std::lock_guard guard(self->lock_);
        if (self->isCancelled_) {
            throw CancellationError();
        }
        child = std::make_shared<ChildProcess>(self->launch());
    }

    if (self->request_.timeLimit) {
        const std::weak_ptr<AgentProcessControl> weakSelf = self;
        self->timeLimitAlarm_ =
            self->clock_.wakeAt(self->clock_.deadlineAfter(*self->request_.timeLimit), [weakSelf] {
                if (const auto control = weakSelf.lock()) {
                    control->terminate();
                }
            });
    }

    const int stopEvent = self->stopReadingEvent_;
    auto collect = [self, child, stopEvent] {
        return child->waitForEnd([&self] { self->markReaped(); }, stopEvent, maximumKeptBytes);
    };
    const ChildProcess::Collected collected = co_await runOnWorkerThread(std::move(collect));
    self->timeLimitAlarm_.reset();
    self->stopReadingAlarm_.reset();
    co_return AgentProcessOutput{
        .terminationStatus = ChildProcess::shellStyleStatus(collected.waitStatus),
        .standardOutput = decodeUtf8(collected.standardOutput).trimmed(),
        .standardError = decodeUtf8(collected.standardError),
    };
}

void AgentProcessControl::markReaped() {
    const std::lock_guard guard(lock_);
    isReaped_ = true;
}

void AgentProcessControl::terminate() {
    std::optional<pid_t> processIdentifier;
    std::optional<pid_t> processGroupIdentifier;
    bool isRunning = false;
    {
        const std::lock_guard guard(lock_);
        isCancelled_ = true;
        if (terminationRequested_) {
            return;
        }
        terminationRequested_ = true;
        processIdentifier = processIdentifier_;
        processGroupIdentifier = processGroupIdentifier_;
        isRunning = processIdentifier_.has_value() && !isReaped_;
    }
    if (!processIdentifier) {
        return;
    }
    if (processGroupIdentifier) {
        ::kill(-*processGroupIdentifier, SIGTERM);
    } else if (!isRunning) {
        return;
    } else {
        ::kill(*processIdentifier, SIGTERM);
    }
    // The alarms keep the control alive until they fire: the forced stop
    // follows even when nobody waits for the child any more.
    onMainThread([self = shared_from_this(), processIdentifier, processGroupIdentifier] {
        self->forceAlarm_ =
            self->clock_.wakeAt(self->clock_.deadlineAfter(gracePeriod),
                                [self, processIdentifier, processGroupIdentifier] {
                                    self->forceTerminate(processIdentifier, processGroupIdentifier);
                                });
        self->armStopAlarms();
    });
}

void AgentProcessControl::armStopAlarms() {
    const std::weak_ptr<AgentProcessControl> weakSelf = weak_from_this();
    stopReadingAlarm_ = clock_.wakeAt(clock_.deadlineAfter(endOfFileWait), [weakSelf] {
        if (const auto control = weakSelf.lock()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written =
                ::write(control->stopReadingEvent_, &one, sizeof one);
        }
    });
}

void AgentProcessControl::forceTerminate(std::optional<pid_t> processIdentifier,
                                         std::optional<pid_t> processGroupIdentifier) {
    if (processGroupIdentifier) {
        ::kill(-*processGroupIdentifier, SIGKILL);
        return;
    }
    bool shouldKill = false;
    {
        const std::lock_guard guard(lock_);
        shouldKill = processIdentifier_ == processIdentifier && !isReaped_;
    }
    if (shouldKill) {
        ::kill(*processIdentifier, SIGKILL);
    }
}

} // namespace velmora
