#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace velmora {

// The symbols the views name (the original symbol-set names such as
// "doc.on.doc") drawn in a token colour. One table maps each name in use to
// an icon of the freedesktop theme (Adwaita's monochrome "-symbolic" icons)
// or to a small drawing of its own where the theme has none. An unknown
// name is a programming error: it asserts in debug builds, is logged, and
// gives an empty icon.
class SymbolIcon {
public:
    SymbolIcon() = delete;

    // `name` at `size` logical pixels in `color`, for every device-pixel
    // ratio the icon is asked for.
    static QIcon icon(const QString& name, const QColor& color, int size);
    static QPixmap pixmap(const QString& name, const QColor& color, int size,
                          qreal devicePixelRatio = 1.0);

    static bool contains(const QString& name);
    // Every name of the table, sorted.
    static QStringList names();
    // The theme icon a name maps to; empty for the names drawn here.
    static QString themeIconName(const QString& name);

    // Makes Adwaita the theme icons come from when the desktop names no
    // theme, and the fallback for icons the desktop's theme lacks.
    static void installFallbackTheme();

    static constexpr QLatin1StringView fallbackThemeName{"Adwaita"};
};

} // namespace velmora
