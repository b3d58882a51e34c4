/*
 * Builds the error for overlapping Apple authorizations. The constructor passes one fixed text
 * whatever the case, so a further case would need its own.
 */
#include "AppleAuthorizationControllerBridgeError.h"

namespace velmora {

AppleAuthorizationControllerBridgeError::AppleAuthorizationControllerBridgeError(Case errorCase)
    : CaseError(errorCase, "An Apple authorization is already in progress.") {}

AppleAuthorizationControllerBridgeError
AppleAuthorizationControllerBridgeError::requestAlreadyInProgress() {
    return AppleAuthorizationControllerBridgeError(Case::requestAlreadyInProgress);
}

} // namespace velmora
