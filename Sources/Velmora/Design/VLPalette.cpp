/*
 * Maps the colour tokens onto Qt's palette roles, once for widgets in general and once for check
 * boxes. checkBox() starts from a fresh dark() and replaces only Base and Window, so a change to
 * another role in dark() reaches check boxes too.
 */
#include "VLPalette.h"

#include "VLColor.h"

namespace velmora {

QPalette VLPalette::dark() {
    QPalette palette;
    palette.setColor(QPalette::Window, VLColor::backgroundDark());
    palette.setColor(QPalette::WindowText, VLColor::textPrimary());
    palette.setColor(QPalette::Base, VLColor::surface());
    palette.setColor(QPalette::AlternateBase, VLColor::surfaceElevated());
    palette.setColor(QPalette::ToolTipBase, VLColor::surfaceRaised());
    palette.setColor(QPalette::ToolTipText, VLColor::textPrimary());
    palette.setColor(QPalette::PlaceholderText, VLColor::textTertiary());
    palette.setColor(QPalette::Text, VLColor::textPrimary());
    palette.setColor(QPalette::Button, VLColor::surfaceElevated());
    palette.setColor(QPalette::ButtonText, VLColor::textPrimary());
    palette.setColor(QPalette::BrightText, VLColor::textOnColor());
    palette.setColor(QPalette::Light, VLColor::surfaceRaised());
    palette.setColor(QPalette::Midlight, VLColor::surfaceElevated());
    palette.setColor(QPalette::Mid, VLColor::surface());
    palette.setColor(QPalette::Dark, VLColor::backgroundDark());
    palette.setColor(QPalette::Shadow, VLColor::backgroundDark());
    palette.setColor(QPalette::Highlight, VLColor::secondary());
    palette.setColor(QPalette::HighlightedText, VLColor::textOnColor());
    palette.setColor(QPalette::Link, VLColor::accent());
    palette.setColor(QPalette::LinkVisited, VLColor::primary());
    // The setColor() calls above name no colour group and so write the active, inactive and
    // disabled groups alike. The disabled greys therefore have to come after them, or disabled
    // text would get its enabled colour back.
    for (const QPalette::ColorRole role :
         {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, VLColor::textTertiary());
    }
    return palette;
}

QPalette VLPalette::checkBox() {
    QPalette palette = dark();
    palette.setColor(QPalette::Base, VLColor::surfaceRaised());
    // This writes the disabled group as well, so the dimmer disabled outline has to be set after
    // it.
    palette.setColor(QPalette::Window, VLColor::textSecondary());
    palette.setColor(QPalette::Disabled, QPalette::Window, VLColor::textTertiary());
    return palette;
}

} // namespace velmora
