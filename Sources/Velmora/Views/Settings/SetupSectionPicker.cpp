/*
 * Creates the chips from the list of setup tabs and passes their clicks on as chipClicked. A click
 * selects nothing here: the highlight moves only when setSelectedTab is called.
 */
#include "SetupSectionPicker.h"

#include "SetupTabChip.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Views/Meetings/FlowLayout.h"

#include <QPainter>
#include <QPainterPath>

namespace velmora {

SetupSectionPicker::SetupSectionPicker(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("setupSectionPicker"));
    auto* flow = new FlowLayout(spacing, this);
    flow->setContentsMargins(inset, inset, inset, inset);
    for (const SettingsWindowTab tab : settingsWindowSetupNavigationTabs) {
        auto* chip = new SetupTabChip(tab, this);
        flow->addWidget(chip);
        chips_.append(chip);
        // The tab is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(chip, &SetupTabChip::clicked, this, [this, tab] { Q_EMIT chipClicked(tab); });
    }
}

// Returns null for a tab that has no chip, so the result needs a check.
SetupTabChip* SetupSectionPicker::chip(SettingsWindowTab tab) const {
    for (SetupTabChip* chip : chips_) {
        if (chip->tab() == tab) {
            return chip;
        }
    }
    return nullptr;
}

// Visits each chip so the former selection is cleared as well; a tab without a chip leaves none
// selected.
void SetupSectionPicker::setSelectedTab(SettingsWindowTab tab) {
    for (SetupTabChip* chip : chips_) {
        chip->setSelected(chip->tab() == tab);
    }
}

void SetupSectionPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath panel;
    panel.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(panel, VLColor::withOpacity(VLColor::backgroundDark(), fillOpacity));
}

} // namespace velmora
