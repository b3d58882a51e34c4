#pragma once

#include <QtGlobal>

#include <stdexcept>

namespace velmora {

// Why no raw nonce for Sign in with Apple could be made.
class AppleNonceGenerationError : public std::runtime_error {
public:
    enum class Case {
        // The secure random source failed with the status.
        securityStatus,
        // The generator answered an empty nonce.
        emptyNonce,
    };

    static AppleNonceGenerationError securityStatus(qint32 status);
    static AppleNonceGenerationError emptyNonce();

    Case errorCase() const noexcept { return case_; }
    // The status of securityStatus; 0 otherwise.
    qint32 status() const noexcept { return status_; }

private:
    AppleNonceGenerationError(Case errorCase, qint32 status);

    Case case_;
    qint32 status_;
};

} // namespace velmora
