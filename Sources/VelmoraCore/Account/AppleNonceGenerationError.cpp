/*
 * Builds the nonce errors: each factory hands a case and a status to the private constructor,
 * which has describe compose the message for the base class.
 */
#include "AppleNonceGenerationError.h"

#include <string>

namespace velmora {
namespace {

std::string describe(AppleNonceGenerationError::Case errorCase, qint32 status) {
    switch (errorCase) {
    case AppleNonceGenerationError::Case::securityStatus:
        return "The secure random generator failed with status " + std::to_string(status) + ".";
    case AppleNonceGenerationError::Case::emptyNonce:
        return "The nonce generator returned an empty nonce.";
    }
    // Both cases return above. A new enum case needs its own branch, since reaching this point in
    // a release build is undefined behaviour.
    Q_UNREACHABLE();
    return {};
}

} // namespace

AppleNonceGenerationError::AppleNonceGenerationError(Case errorCase, qint32 status)
    : CaseError(errorCase, describe(errorCase, status)), status_(status) {}

AppleNonceGenerationError AppleNonceGenerationError::securityStatus(qint32 status) {
    return {Case::securityStatus, status};
}

AppleNonceGenerationError AppleNonceGenerationError::emptyNonce() {
    return {Case::emptyNonce, 0};
}

} // namespace velmora
