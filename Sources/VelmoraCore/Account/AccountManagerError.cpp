#include "AccountManagerError.h"

namespace velmora {

AccountManagerError::AccountManagerError(Case errorCase, std::optional<int> statusCode)
    : CaseError(errorCase, message(errorCase).toStdString()), statusCode_(statusCode) {}

QString AccountManagerError::message(Case errorCase) {
    switch (errorCase) {
    case Case::tokenExchangeFailed:
        return QStringLiteral("Dantrel could not complete sign-in. Please try again.");
    case Case::accountFetchFailed:
        return QStringLiteral("Your account could not be loaded. Please try signing in again.");
    case Case::refreshFailed:
        return QStringLiteral("Your session could not be refreshed. Please sign in again.");
    case Case::appleAuthorizationFailed:
        return QStringLiteral("Apple could not complete authorization. Please try again.");
    case Case::appleNonceGenerationFailed:
        return QStringLiteral(
            "A secure Apple sign-in request could not be created. Please try again.");
    case Case::appleIdentityTokenMissing:
        return QStringLiteral("Apple did not return a valid identity token. Please try again.");
    case Case::authCallbackRejected:
        return QStringLiteral("The sign-in callback was not valid. Please try again.");
    case Case::browserUnavailable:
        return QStringLiteral("No web browser could be opened for the Google sign-in. Set a "
                              "default web browser in your system settings, then try again.");
    case Case::signInTimedOut:
        return QStringLiteral("The Google sign-in did not finish within 5 minutes and was "
                              "stopped. Please try again.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
