#pragma once

#include "Kestrune/Shared/Errors/CaseError.h"

#include <QString>

#include <stdexcept>

namespace velmora {

// The cases of AuthCallbackError.
enum class AuthCallbackErrorCase {
    // A non-empty "error" query item; its value is the payload.
    serverError,
    wrongScheme,
    // A host other than "auth" or a path other than "/callback".
    wrongHost,
    missingCode,
};

// Why a sign-in callback address was refused.
class AuthCallbackError : public kestrune::CaseError<AuthCallbackErrorCase> {
public:
    using Case = AuthCallbackErrorCase;

    static AuthCallbackError serverError(const QString& text);
    static AuthCallbackError wrongScheme();
    static AuthCallbackError wrongHost();
    static AuthCallbackError missingCode();

    // The service's error text of serverError; empty otherwise.
    const QString& serverText() const noexcept { return serverText_; }

    bool operator==(const AuthCallbackError& other) const {
        return errorCase() == other.errorCase() && serverText_ == other.serverText_;
    }

private:
    AuthCallbackError(Case errorCase, QString serverText);

    QString serverText_;
};

} // namespace velmora
