/*
 * Makes the exception for an overlapping authorization request; the constructor is private, so
 * callers use the factory, and its fixed message fits the sole case.
 */
#include "AppleAuthorizationControllerBridgeError.h"

namespace velmora {

AppleAuthorizationControllerBridgeError::AppleAuthorizationControllerBridgeError(Case errorCase)
    : std::runtime_error("An Apple authorization is already in progress."), case_(errorCase) {}

AppleAuthorizationControllerBridgeError
AppleAuthorizationControllerBridgeError::requestAlreadyInProgress() {
    return AppleAuthorizationControllerBridgeError(Case::requestAlreadyInProgress);
}

} // namespace velmora
