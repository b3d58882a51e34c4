/*
 * Joins the trimmed name parts for display; when both are missing or blank, the result is an empty
 * string.
 */
#include "PersonNameComponents.h"

#include <QStringList>

namespace velmora {

QString PersonNameComponents::formatted() const {
    QStringList parts;
    for (const std::optional<QString>& part : {givenName, familyName}) {
        if (part && !part->trimmed().isEmpty()) {
            parts.append(part->trimmed());
        }
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace velmora
