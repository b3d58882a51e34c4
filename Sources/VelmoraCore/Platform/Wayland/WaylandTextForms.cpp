/*
 * Picks and decodes text forms against one ordered list, ignoring letter case and spaces when
 * comparing.
 */
#include "WaylandTextForms.h"

namespace velmora {
namespace {

// The type as the list writes it, for a type whose charset may come in any
// case ("text/plain;charset=UTF-8").
QString normalized(const QString& type) {
    return type.toLower().remove(u' ');
}

} // namespace

const QStringList& WaylandTextForms::types() {
    static const QStringList forms{
        QStringLiteral("text/plain;charset=utf-8"),
        QStringLiteral("UTF8_STRING"),
        QStringLiteral("text/plain"),
        QStringLiteral("TEXT"),
        QStringLiteral("STRING"),
    };
    return forms;
}

std::optional<QString> WaylandTextForms::preferredType(const QStringList& offered) {
    // The outer loop runs over the preferences, so the order offered doesn't matter: TEXT before
    // text/plain still gives text/plain. The offered spelling is returned, so it can be used to
    // ask for the data.
    for (const QString& wanted : types()) {
        for (const QString& type : offered) {
            if (type == wanted || normalized(type) == normalized(wanted)) {
                return type;
            }
        }
    }
    return std::nullopt;
}

std::optional<QString> WaylandTextForms::decode(const QString& type, const QByteArray& data) {
    // Must come before the loop, whose list also holds STRING and would read it as UTF-8. The
    // single byte 0xE9 is é in Latin-1 but invalid as UTF-8.
    if (type == QLatin1StringView("STRING")) {
        return QString::fromLatin1(data);
    }
    for (const QString& form : types()) {
        if (type == form || normalized(type) == normalized(form)) {
            return QString::fromUtf8(data);
        }
    }
    return std::nullopt;
}

} // namespace velmora
