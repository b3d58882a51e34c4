/*
 * Builds the reasons for refusing a sign-in callback. Each factory fixes the case, and the private
 * constructor derives the message from it; only serverError brings text of its own, which is kept
 * both inside the message and separately.
 */
#include "AuthCallbackError.h"

#include <utility>

namespace velmora {
namespace {

std::string describe(AuthCallbackError::Case errorCase, const QString& serverText) {
    switch (errorCase) {
    case AuthCallbackError::Case::serverError:
        // The service's text enters the message unchanged, so it appears wherever the message is
        // shown.
        return "The sign-in service reported an error: " + serverText.toStdString();
    case AuthCallbackError::Case::wrongScheme:
        return "The sign-in callback has the wrong scheme.";
    case AuthCallbackError::Case::wrongHost:
        return "The sign-in callback has the wrong host or path.";
    case AuthCallbackError::Case::missingCode:
        return "The sign-in callback carries no authorization code.";
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

// The base class is initialised before serverText_, so describe reads the text before it is moved
// away.
AuthCallbackError::AuthCallbackError(Case errorCase, QString serverText)
    : CaseError(errorCase, describe(errorCase, serverText)), serverText_(std::move(serverText)) {}

AuthCallbackError AuthCallbackError::serverError(const QString& text) {
    return {Case::serverError, text};
}

AuthCallbackError AuthCallbackError::wrongScheme() {
    return {Case::wrongScheme, {}};
}

AuthCallbackError AuthCallbackError::wrongHost() {
    return {Case::wrongHost, {}};
}

AuthCallbackError AuthCallbackError::missingCode() {
    return {Case::missingCode, {}};
}

} // namespace velmora
