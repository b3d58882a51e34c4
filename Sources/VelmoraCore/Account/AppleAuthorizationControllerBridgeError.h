#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <stdexcept>

namespace velmora {

// The cases of AppleAuthorizationControllerBridgeError.
enum class AppleAuthorizationControllerBridgeErrorCase {
    // An authorization was asked for while another one waits.
    requestAlreadyInProgress,
};

// Why the system's Apple authorization controller refused a request.
class AppleAuthorizationControllerBridgeError
    : public kestrune::CaseError<AppleAuthorizationControllerBridgeErrorCase> {
public:
    using Case = AppleAuthorizationControllerBridgeErrorCase;

    static AppleAuthorizationControllerBridgeError requestAlreadyInProgress();

private:
    explicit AppleAuthorizationControllerBridgeError(Case errorCase);
};

} // namespace velmora
