#pragma once

#include <stdexcept>

namespace velmora {

// Why the system's Apple authorization controller refused a request.
class AppleAuthorizationControllerBridgeError : public std::runtime_error {
public:
    enum class Case {
        // An authorization was asked for while another one waits.
        requestAlreadyInProgress,
    };

    static AppleAuthorizationControllerBridgeError requestAlreadyInProgress();

    Case errorCase() const noexcept { return case_; }

private:
    explicit AppleAuthorizationControllerBridgeError(Case errorCase);

    Case case_;
};

} // namespace velmora
