/*
 * Bridges a callback that reports an authorization outcome to a coroutine that awaits it.
 * authorize creates a shared Continuation, starts perform_ and suspends; finish stores the result
 * there and resumes the coroutine, which rethrows the failure or returns the credential. A set
 * continuation_ marks a request in progress.
 */
#include "SystemAppleAuthorizationController.h"

#include "VelmoraCore/Account/AppleAuthorizationControllerBridgeError.h"
#include "VelmoraCore/Account/AppleAuthorizationError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QPointer>
#include <QTimer>

#include <coroutine>
#include <optional>
#include <utility>

namespace velmora {

struct SystemAppleAuthorizationController::Continuation {
    std::optional<Result> result;
    std::coroutine_handle<> waiter;
};

const QString SystemAppleAuthorizationController::unavailableDescription =
    QStringLiteral("Sign in with Apple is not available on Linux.");

SystemAppleAuthorizationController::SystemAppleAuthorizationController(Perform perform,
                                                                       QObject* parent)
    : QObject(parent), perform_(std::move(perform)) {
    if (!perform_) {
        perform_ = [this](const AppleAuthorizationRequest&, std::function<void(Result)> report) {
            // The zero timer defers the report to the event loop, so the caller has returned
            // first. With this as its context object, the timer does not fire once the controller
            // is destroyed.
            QTimer::singleShot(0, this, [report = std::move(report)] {
                report(std::make_exception_ptr(PlatformError(AppleAuthorizationError::domain,
                                                             AppleAuthorizationError::failed,
                                                             unavailableDescription)));
            });
        };
    }
}

SystemAppleAuthorizationController::~SystemAppleAuthorizationController() = default;

QCoro::Task<AppleAuthorizationCredential>
SystemAppleAuthorizationController::authorize(AppleAuthorizationRequest request) {
    if (continuation_) {
        throw AppleAuthorizationControllerBridgeError::requestAlreadyInProgress();
    }
    const auto continuation = std::make_shared<Continuation>();
    // Must be set before perform_ runs, because perform_ may report at once: finish would
    // otherwise find no request and drop the result, leaving the coroutine waiting forever.
    continuation_ = continuation;
    // The callback may outlive the controller; the QPointer turns null then, and the report is
    // ignored.
    perform_(request, [self = QPointer(this)](Result result) {
        if (self) {
            self->finish(std::move(result));
        }
    });

    struct Awaiter {
        std::shared_ptr<Continuation> continuation;

        // True when the report came during perform_, in which case the coroutine carries on
        // without suspending.
        bool await_ready() const noexcept { return continuation->result.has_value(); }
        void await_suspend(std::coroutine_handle<> waiter) const { continuation->waiter = waiter; }
        void await_resume() const noexcept {}
    };
    // Named: g++ 12 mishandles a braced awaiter temporary in co_await.
    const Awaiter awaiter{continuation};
    co_await awaiter;
    if (const auto* failure = std::get_if<std::exception_ptr>(&*continuation->result)) {
        std::rethrow_exception(*failure);
    }
    co_return AppleAuthorizationCredential(
        std::get<AppleAuthorizationCredential>(*continuation->result));
}

// Clears continuation_ before resuming, so the resumed code can start a new request at once. The
// local shared pointer keeps the state alive meanwhile.
void SystemAppleAuthorizationController::finish(Result result) {
    // A late or repeated report finds no waiting request and is ignored.
    const std::shared_ptr<Continuation> continuation = std::exchange(continuation_, nullptr);
    if (!continuation) {
        return;
    }
    // Stored before the resume, since authorize reads the result as soon as it continues.
    continuation->result = std::move(result);
    // No waiter is set when the report arrives before the coroutine suspends; await_ready then
    // picks up the result.
    if (const std::coroutine_handle<> waiter = std::exchange(continuation->waiter, {})) {
        waiter.resume();
    }
}

} // namespace velmora
