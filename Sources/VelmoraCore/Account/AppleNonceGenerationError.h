#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QtGlobal>

#include <stdexcept>

namespace velmora {

// The cases of AppleNonceGenerationError.
enum class AppleNonceGenerationErrorCase {
    // The secure random source failed with the status.
    securityStatus,
    // The generator answered an empty nonce.
    emptyNonce,
};

// Why no raw nonce for Sign in with Apple could be made.
class AppleNonceGenerationError : public kestrune::CaseError<AppleNonceGenerationErrorCase> {
public:
    using Case = AppleNonceGenerationErrorCase;

    static AppleNonceGenerationError securityStatus(qint32 status);
    static AppleNonceGenerationError emptyNonce();

    // The status of securityStatus; 0 otherwise.
    qint32 status() const noexcept { return status_; }

private:
    AppleNonceGenerationError(Case errorCase, qint32 status);

    qint32 status_;
};

} // namespace velmora
