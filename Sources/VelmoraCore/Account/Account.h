#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// The signed-in user as the program shows and caches it.
struct Account {
    QString userID;
    QString email;
    std::optional<QString> displayName = {};

    // Throws JsonReadError when "user_id" or "email" is missing, null or not
    // a string, or "display_name" is neither absent, null nor a string.
    static Account decode(const QByteArray& data);
    // "user_id", "email" and, when present, "display_name".
    QJsonObject toJson() const;
    QByteArray encode() const;

    bool operator==(const Account&) const = default;
};

} // namespace velmora
