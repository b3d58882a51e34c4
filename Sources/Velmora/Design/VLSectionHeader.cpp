/*
 * Dresses a plain label with a font and a text colour set once at construction; headerFont() is
 * static, so the same font can be had without a header.
 */
#include "VLSectionHeader.h"

#include "VLColor.h"
#include "VLFont.h"
#include "VLTracking.h"
#include "VLTypeSize.h"

namespace velmora {

VLSectionHeader::VLSectionHeader(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setFont(headerFont());
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, VLColor::textTertiary());
    setPalette(palette);
}

QFont VLSectionHeader::headerFont() {
    QFont font = VLTracking{VLTracking::sectionHeader}.applied(
        VLFont::font(VLTypeSize::caption, QFont::Medium));
    font.setCapitalization(QFont::AllUppercase);
    return font;
}

} // namespace velmora
