#pragma once

#include "VelmoraCore/Account/AppleAuthorizationCredential.h"
#include "VelmoraCore/Account/AppleAuthorizationRequest.h"

#include <qcoro/qcorotask.h>

namespace velmora {

// Runs one Apple ID authorization. The account manager signs in with Apple
// through this, so another implementation can take the system's place.
class AppleAuthorizationControllerProtocol {
public:
    AppleAuthorizationControllerProtocol() = default;
    virtual ~AppleAuthorizationControllerProtocol() = default;
    AppleAuthorizationControllerProtocol(const AppleAuthorizationControllerProtocol&) = delete;
    AppleAuthorizationControllerProtocol&
    operator=(const AppleAuthorizationControllerProtocol&) = delete;

    // The credential, or the authorization's failure thrown; a user who
    // cancels is a PlatformError of AppleAuthorizationError::domain with
    // the code AppleAuthorizationError::canceled.
    virtual QCoro::Task<AppleAuthorizationCredential>
    authorize(AppleAuthorizationRequest request) = 0;
};

} // namespace velmora
