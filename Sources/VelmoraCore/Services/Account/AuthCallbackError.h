#pragma once

#include <QString>

#include <stdexcept>

namespace velmora {

// Why a sign-in callback address was refused.
class AuthCallbackError : public std::runtime_error {
public:
    enum class Case {
        // A non-empty "error" query item; its value is the payload.
        serverError,
        wrongScheme,
        // A host other than "auth" or a path other than "/callback".
        wrongHost,
        missingCode,
    };

    static AuthCallbackError serverError(const QString& text);
    static AuthCallbackError wrongScheme();
    static AuthCallbackError wrongHost();
    static AuthCallbackError missingCode();

    Case errorCase() const noexcept { return case_; }
    // The service's error text of serverError; empty otherwise.
    const QString& serverText() const noexcept { return serverText_; }

    bool operator==(const AuthCallbackError& other) const {
        return case_ == other.case_ && serverText_ == other.serverText_;
    }

private:
    AuthCallbackError(Case errorCase, QString serverText);

    Case case_;
    QString serverText_;
};

} // namespace velmora
