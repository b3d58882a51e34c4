/*
 * Creates a caption-sized push button with the shared bordered style and pointer.
 */
#include "SettingsSmallButton.h"

#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QPushButton>

namespace velmora {

// The button is created without a parent, so the caller owns it until a layout or parent widget
// takes it over.
QPushButton* makeSettingsSmallButton(const QString& text, const QString& help,
                                     const char* objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFont(VLFont::font(VLTypeSize::caption));
    button->setToolTip(help);
    // Keeps Enter in a surrounding dialog from pressing this button.
    button->setAutoDefault(false);
    VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*button);
    return button;
}

} // namespace velmora
