#pragma once

#include <QByteArray>
#include <QString>

namespace velmora {

// The body of a successful token exchange or refresh of the maker's service.
struct TokenResponse {
    QString accessToken;
    QString refreshToken;
    // Seconds from the reply's arrival; any JSON number ("expires_in": 3600
    // reads as 3600.0).
    double expiresIn = 0;

    // Throws JsonReadError when a member is missing, null or of another type.
    static TokenResponse decode(const QByteArray& data);
    QByteArray encode() const;

    bool operator==(const TokenResponse&) const = default;
};

} // namespace velmora
