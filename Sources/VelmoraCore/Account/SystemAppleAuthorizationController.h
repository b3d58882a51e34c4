#pragma once

#include "VelmoraCore/Account/AppleAuthorizationControllerProtocol.h"

#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <variant>

namespace velmora {

// The system's Apple ID authorization as one awaitable call: the system
// controller reports once, through a callback; the first report resumes the
// waiting call and later ones are ignored. One request at a time.
//
// Linux has no Apple ID sheet: the system controller of this platform
// reports every request as failed (never as cancelled) at the next turn of
// the event loop. Main thread only.
class SystemAppleAuthorizationController final : public QObject,
                                                 public AppleAuthorizationControllerProtocol {
    Q_OBJECT

public:
    using Result = std::variant<AppleAuthorizationCredential, std::exception_ptr>;
    // Performs one request and calls report with its outcome, now or later.
    using Perform =
        std::function<void(const AppleAuthorizationRequest&, std::function<void(Result)> report)>;

    // What the platform's controller reports: Sign in with Apple is not
    // available here.
    static const QString unavailableDescription;

    // Over the platform's controller when perform is empty.
    explicit SystemAppleAuthorizationController(Perform perform = {}, QObject* parent = nullptr);
    ~SystemAppleAuthorizationController() override;

    // Throws AppleAuthorizationControllerBridgeError::requestAlreadyInProgress
    // while another request waits.
    QCoro::Task<AppleAuthorizationCredential> authorize(AppleAuthorizationRequest request) override;

private:
    struct Continuation;

    void finish(Result result);

    Perform perform_;
    std::shared_ptr<Continuation> continuation_;
};

} // namespace velmora
