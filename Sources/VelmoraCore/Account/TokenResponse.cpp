/*
 * Converts token replies between JSON bytes and the struct. Both directions use the same three key
 * constants, so what encode writes is read back under the same names.
 */
#include "TokenResponse.h"

#include "VelmoraCore/Support/JsonMemberReader.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace velmora {
namespace {
const QString accessTokenKey = QStringLiteral("access_token");
const QString refreshTokenKey = QStringLiteral("refresh_token");
const QString expiresInKey = QStringLiteral("expires_in");
} // namespace

// Only the three known members are looked up, so additional ones in the reply do no harm. All
// three are required; there is no partly filled result.
TokenResponse TokenResponse::decode(const QByteArray& data) {
    using namespace JsonMemberReader;
    const QJsonObject object = requireObject(parseDocument(data), {});
    return TokenResponse{.accessToken = requiredString(object, {}, accessTokenKey),
                         .refreshToken = requiredString(object, {}, refreshTokenKey),
                         .expiresIn = requiredNumber(object, {}, expiresInKey)};
}

QByteArray TokenResponse::encode() const {
    const QJsonObject object{
        {accessTokenKey, accessToken}, {refreshTokenKey, refreshToken}, {expiresInKey, expiresIn}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace velmora
