#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QtGlobal>

namespace velmora {

// A key chord the user bound to an in-app action or a mode: the stored key
// code, the stored modifier-flag mask (kept exactly as captured, caps-lock and
// device bits included) and the label shown for it. Only the key code and the
// shift, control, option and command bits identify the chord; the label is
// for display. Stored as {"keyCode", "modifierFlags", "display"}.
struct ModeShortcut {
    qint64 keyCode = 0;
    quint64 modifierFlags = 0;
    QString display;

    bool operator==(const ModeShortcut&) const = default;

    QJsonObject toJson() const;
    // Throws JsonReadError naming "<path>.<member>" for a missing member or
    // one of the wrong type (a negative or fractional modifier mask too).
    static ModeShortcut fromJson(const QJsonObject& object, const QString& path);
};

// Stored bindings: member name (an action's raw value or a mode's UUID text)
// to its chord, in member-name order.
using ModeShortcutMap = QMap<QString, ModeShortcut>;

// The stored form of a binding map: one compact JSON object.
QByteArray encodeModeShortcutMap(const ModeShortcutMap& shortcuts);
// Reads the stored form back. Throws JsonReadError when the data is no JSON
// object or any member is no complete chord; no partial map is returned.
ModeShortcutMap decodeModeShortcutMap(const QByteArray& data);

} // namespace velmora
