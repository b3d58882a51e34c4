#pragma once

#include <QColor>

namespace velmora {

// The application's fixed dark palette. Every view names one of these
// instead of writing a colour; the values never change at run time. Opacity
// is applied where a colour is used (see withOpacity).
class VLColor {
public:
    VLColor() = delete;

    static const QColor& primary();         // brand teal
    static const QColor& secondary();       // deep teal
    static const QColor& accent();          // light mint
    static const QColor& backgroundDark();  // darkest background; text on light fills
    static const QColor& surface();         // base surface
    static const QColor& surfaceElevated(); // one step up: standard cards, hovered chips
    static const QColor& surfaceRaised();   // two steps up: raised cards
    static const QColor& textPrimary();
    static const QColor& textSecondary();
    static const QColor& textTertiary(); // captions, labels
    static const QColor& textOnColor();  // the desktop's plain white
    static const QColor& success();      // the same value as accent
    static const QColor& warning();      // amber
    static const QColor& error();        // muted red
    static const QColor& processingBlue();
    static const QColor& pillBorder(); // secondary at opacity 0.2

    // `color` with its alpha multiplied by `opacity` (0 … 1).
    static QColor withOpacity(const QColor& color, double opacity);
    // `color` with `amount` (0 … 1) added to each of red, green and blue,
    // stopping at full strength; alpha unchanged. A brightness of 0 is the
    // colour itself.
    static QColor brightened(const QColor& color, double amount);
};

} // namespace velmora
