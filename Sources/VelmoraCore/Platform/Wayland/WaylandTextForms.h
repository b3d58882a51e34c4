#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

// The forms plain text takes on a Wayland selection: the MIME types of
// Wayland clients and the X11 names Xwayland's clients use.
class WaylandTextForms {
public:
    WaylandTextForms() = delete;

    // text/plain;charset=utf-8, UTF8_STRING, text/plain, TEXT and STRING,
    // the order a reader prefers them in.
    static const QStringList& types();
    // The first of types() among offered; none when it offers no text.
    static std::optional<QString> preferredType(const QStringList& offered);
    // The text in data of one of types() (STRING is Latin-1, the others
    // UTF-8); none for any other type.
    static std::optional<QString> decode(const QString& type, const QByteArray& data);
};

} // namespace velmora
