/*
 * Turns an error code, with an optional detail, into the text the user reads, and keeps that text
 * both as a QString and as UTF-8 bytes for what().
 */
#include "UpdaterError.h"

namespace velmora {

// utf8_ is built from message_, so message_ must stay declared before it in the class. Holding the
// bytes as a member keeps the pointer from what() valid while the error object lives unchanged.
UpdaterError::UpdaterError(Code code, std::optional<QString> detail)
    : code_(code)
    , message_(detail ? describe(code) + QLatin1Char(' ') + *detail : describe(code))
    , utf8_(message_.toUtf8()) {}

QString UpdaterError::describe(Code code) {
    switch (code) {
    case Code::feedUnreadable:
        return QStringLiteral("The update feed could not be read.");
    case Code::feedTooLarge:
        return QStringLiteral("The update feed is too large.");
    case Code::insecureAddress:
        return QStringLiteral("The update server gave an address that is not HTTPS.");
    case Code::network:
        return QStringLiteral("The update server could not be reached.");
    case Code::serverStatus:
        return QStringLiteral("The update server did not send the file.");
    case Code::invalidPublicKey:
        return QStringLiteral("The update public key of this build is not valid.");
    case Code::archiveLength:
        return QStringLiteral(
            "The downloaded update does not have the announced size and was deleted.");
    case Code::archiveSignature:
        return QStringLiteral("The downloaded update failed its signature check and was deleted.");
    case Code::cannotSave:
        return QStringLiteral("The update could not be saved.");
    }
    // Reached only by a value outside the enumerators.
    return QStringLiteral("The update failed.");
}

} // namespace velmora
