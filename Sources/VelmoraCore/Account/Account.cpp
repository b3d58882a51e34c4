/*
 * Converts a user to and from a flat JSON object, with one set of key constants for both
 * directions, so what encode() writes decode() can read.
 */
#include "Account.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

#include <QJsonDocument>

namespace velmora {
namespace {
const QString userIDKey = QStringLiteral("user_id");
const QString emailKey = QStringLiteral("email");
const QString displayNameKey = QStringLiteral("display_name");
} // namespace

Account Account::decode(const QByteArray& data) {
    using namespace JsonMemberReader;
    const QJsonObject object = requireObject(parseDocument(data), {});
    return Account{.userID = requiredString(object, {}, userIDKey),
                   .email = requiredString(object, {}, emailKey),
                   .displayName = optionalString(object, {}, displayNameKey)};
}

QJsonObject Account::toJson() const {
    QJsonObject object{{userIDKey, userID}, {emailKey, email}};
    // A missing name leaves the key out instead of writing null, and decode() reads that as no
    // name again. An empty name is still a value and is written.
    if (displayName) {
        object.insert(displayNameKey, *displayName);
    }
    return object;
}

QByteArray Account::encode() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Compact);
}

} // namespace velmora
